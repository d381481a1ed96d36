/*
 * Runs a shell command for every line written, as if the command were a serial device. WriteLine
 * starts it, sends it the text, then blocks until it ends; a failure to start or a failed outcome
 * becomes a DialCommandFailure that names the command.
 */
#include "platform/devices/dial_command.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/devices/shell_command.h"

namespace orbeck {
namespace {

// Drops everything but the digits, so ATDT 1-305 gives 1305.
std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

class DialCommandLine : public SerialLine {
 public:
  DialCommandLine(std::string command, std::function<void()> whileWaiting)
      : command_(std::move(command)), whileWaiting_(std::move(whileWaiting)) {}

  void WriteLine(std::string_view text) override {
    ShellCommand shell(whileWaiting_);
    int error = shell.Start(command_, {"ORBECK_DIAL_NUMBER=" + DigitsOf(text)});
    // A positive result is an errno value; a negative one has no system text to show.
    if (error > 0) Fail(std::strerror(error));
    if (error < 0) Fail("cannot be started");
    // A command that takes the number from the environment need not read the line: its
    // success is its exit status alone.
    shell.Send(std::string(text) + '\n');
    std::string outcome = shell.Finish();
    // An empty outcome means success.
    if (!outcome.empty()) Fail(outcome);
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) {
    throw DialCommandFailure(command_ + ": " + reason);
  }

  std::string command_;
  std::function<void()> whileWaiting_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenDialCommand(std::string command,
                                            std::function<void()> whileWaiting) {
  return std::make_unique<DialCommandLine>(std::move(command), std::move(whileWaiting));
}

}  // namespace orbeck
