#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_codes.h"

namespace orbeck::test {

// A key script: typed text and key codes joined with +, e.g. Typed("abc") + key::kLeft
// (bring the operator in with `using test::operator+;`).
using KeyScript = std::vector<int>;

inline KeyScript Typed(std::string_view text) {
  KeyScript keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

// One key pressed the given number of times.
inline KeyScript Repeat(int key, int times) {
  return KeyScript(static_cast<std::size_t>(times), key);
}

inline KeyScript operator+(KeyScript a, const KeyScript& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline KeyScript operator+(KeyScript a, int code) {
  a.push_back(code);
  return a;
}

// The script's keys by name (KeyName) for test output.
std::string ScriptText(const KeyScript& keys);

}  // namespace orbeck::test
