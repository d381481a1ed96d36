#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <termios.h>

#include "platform/terminal/terminfo.h"

namespace orbeck {

class SignalWatch;

struct TerminalSize {
  int rows;
  int cols;
};

// Owns the terminal on standard input and output while ORBECK runs: raw input (no echo; Ctrl+C,
// Ctrl+Z, Ctrl+S and Ctrl+Q arrive as keys), and what terminfo gives to start a session (the
// alternate screen, the keypad mode, a hidden cursor), and the signal handlers. The destructor
// and a stop put the terminal back as it was found. One session at a time.
class TerminalSession {
 public:
  // Throws PlatformFailure when the terminal cannot be used (see Terminfo).
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const Terminfo& terminfo() const { return terminfo_; }
  // The terminal's erase character (VERASE), which the key decoder takes as Backspace.
  unsigned char eraseChar() const { return saved_.c_cc[VERASE]; }
  TerminalSize Size() const;

  // Writes all the bytes; a terminal that has hung up is a TerminationSignal (SIGHUP), one
  // that cannot be written to otherwise a PlatformFailure.
  void Write(std::string_view bytes);
  // Waits up to timeoutMs (negative: without limit) for keyboard bytes, a signal or a hangup,
  // and returns the bytes read: empty after a timeout, a signal or a hangup.
  std::string Wait(int timeoutMs);

  // The SIGTERM, SIGHUP, SIGINT or SIGQUIT received, else 0. A hangup (the window closed, the
  // line dropped) counts as SIGHUP.
  int terminationSignal() const;
  // True once after each change of the terminal's size.
  bool TakeResize();
  // Acts on SIGTSTP and SIGCONT: after SIGTSTP the terminal is put back, the process stops, and
  // once continued the session starts again. True when the screen must be repainted (after
  // any stop).
  bool TakeStopAndContinue();

 private:
  // Raw mode and the terminal's start strings; End puts both back.
  void Start();
  void End();

  Terminfo terminfo_;
  termios saved_{};
  std::string end_;
  bool hungUp_ = false;
  std::unique_ptr<SignalWatch> signals_;
};

}  // namespace orbeck
