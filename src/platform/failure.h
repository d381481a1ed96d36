#pragma once

#include <stdexcept>
#include <string>

namespace orbeck {

// A failure of a platform service ("File not found", "Bad record number", "Disk full" ...).
// Nothing in the program traps it: main closes the book, restores the terminal and ends with
// the message and a non-zero exit status.
class PlatformFailure : public std::runtime_error {
 public:
  explicit PlatformFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace orbeck
