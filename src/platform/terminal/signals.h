#pragma once

#include <termios.h>

namespace orbeck {

// SIGTERM, SIGHUP and SIGWINCH while ORBECK owns the terminal. The handlers only record the
// signal and write a byte to a self-pipe, so that the key wait (which polls wakeFd) wakes up;
// the program then acts on the signal outside the handler. One instance at a time.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();  // puts back the previous handlers
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int wakeFd() const;
  // Empties the self-pipe; call when wakeFd is readable.
  void Drain();
  // The SIGTERM or SIGHUP received, else 0.
  int terminationSignal() const;
  // True once after each SIGWINCH.
  bool TakeResize();
};

// Crash signals (SEGV, BUS, FPE, ILL, ABRT): an async-signal-safe restore of the terminal (one
// fixed escape string to outFd, then the saved termios on inFd), after which the previous action
// is put back and the signal raised again, so the exit status and core dump stay true.
void InstallCrashRestore(int inFd, int outFd, const termios& saved);
void RemoveCrashRestore();

// What the crash restore writes: normal colours, the user's cursor shape, a visible cursor,
// the normal screen.
inline constexpr char kTerminalRestore[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

}  // namespace orbeck
