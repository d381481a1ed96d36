#pragma once

#include <functional>
#include <string>

#include "platform/failure.h"

namespace orbeck::test {

// What the Failure that run throws says, or "(nothing thrown)" when run returns: compare it with
// the message the failure must carry.
template <typename Failure = PlatformFailure>
std::string FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(nothing thrown)";
}

}  // namespace orbeck::test
