#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/keys/key_decoder.h"
#include "platform/platform.h"
#include "platform/screen/presenter.h"
#include "platform/terminal/session.h"

namespace orbeck {

// The real platform: the screen and keyboard of the terminal on standard input and output,
// the system printer and the serial devices. The screen is presented whenever the program
// waits for a key, through the terminal's terminfo entry and in the user's locale's codeset.
// While the terminal is smaller than 80 x 25 every key only beeps; Ctrl+L repaints the whole
// screen and is then read as the key it is. Destroying it rings any beep still owed, restores
// the terminal and then prints the last screen on the normal screen, so that it stays in view
// after ORBECK ends, however it ends.
class TerminalPlatform : public Platform {
 public:
  // Selects the user's locale. Throws PlatformFailure when the terminal cannot be used
  // (see Terminfo).
  TerminalPlatform();
  ~TerminalPlatform() override;

  // A SIGTERM, SIGHUP, SIGINT or SIGQUIT, or a hangup, while waiting ends the wait with a
  // TerminationSignal.
  int ReadKey() override;
  std::optional<int> PollKey() override;
  void Pause(int seconds) override;
  void ShowProgress() override;
  std::unique_ptr<PrinterJob> OpenPrinter() override;
  std::unique_ptr<SerialLine> OpenSerial(const std::string& device) override;
  void WritePortByte(int port, std::uint8_t value) override;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  void Present();
  void HandleSignals();
  // The next key, waiting for it until deadline (without one: as long as it takes); nothing
  // when the deadline passes first. Characters the PC cannot type beep and are skipped.
  std::optional<int> NextKey(std::optional<TimePoint> deadline);

  std::unique_ptr<TerminalSession> session_;
  Presenter presenter_;
  KeyDecoder decoder_;
  TimePoint lastInput_;
  std::optional<int> heldKey_;  // a key that ended a pause, still to be read
};

}  // namespace orbeck
