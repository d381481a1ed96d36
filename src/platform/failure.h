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

// A signal that ends the program (SIGTERM, SIGHUP, SIGINT, SIGQUIT), thrown at the next key
// wait or progress update after it arrived. It is no PlatformFailure, so that no command that
// carries on after a failure of its own can catch it; main ends with 128 + signal.
class TerminationSignal : public std::runtime_error {
 public:
  TerminationSignal(int signal, const std::string& name)
      : std::runtime_error(name), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

}  // namespace orbeck
