#pragma once

#include <termios.h>

#include <string_view>

namespace orbeck {

// The signals ORBECK acts on while it owns the terminal: SIGTERM, SIGHUP, SIGINT and SIGQUIT end
// it, SIGWINCH is a resize, SIGTSTP a stop asked for from outside (the terminal must be put back
// first), SIGCONT a continue after any stop. The handlers only record the signal and write a
// byte to a self-pipe, so that the key wait (which polls wakeFd) wakes up; the program then acts
// on the signal outside the handler. One instance at a time.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();  // puts back the previous handlers
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int wakeFd() const;
  // Empties the self-pipe; call when wakeFd is readable.
  void Drain();
  // The SIGTERM, SIGHUP, SIGINT or SIGQUIT received, else 0.
  int terminationSignal() const;
  // True once after each SIGWINCH.
  bool TakeResize();
  // True once after each SIGTSTP.
  bool TakeStop();
  // True once after each SIGCONT.
  bool TakeContinue();
  // Stops the process as SIGTSTP would have without the handler, and returns once it has been
  // continued.
  void StopProcess();
};

// Crash signals (SEGV, BUS, FPE, ILL, ABRT): an async-signal-safe restore of the terminal (the
// restore string, kept in a fixed buffer, to outFd, then the saved termios on inFd), after which
// the previous action is put back and the signal raised again, so the exit status and core dump
// stay true.
void InstallCrashRestore(int inFd, int outFd, const termios& saved, std::string_view restore);
void RemoveCrashRestore();

}  // namespace orbeck
