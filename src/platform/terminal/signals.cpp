#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "platform/failure.h"

namespace orbeck {
namespace {

// Signal handlers can only reach the state they need through globals.
volatile std::sig_atomic_t gTermination = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gStopped = 0;
volatile std::sig_atomic_t gContinued = 0;
int gWakeRead = -1;
int gWakeWrite = -1;

// Ctrl+C, Ctrl+\\ and Ctrl+Z are keys (the terminal sends no signal for them); SIGINT and
// SIGQUIT sent from outside end the program like SIGTERM, so the terminal is put back, and
// SIGTSTP sent from outside stops it once the terminal is put back.
constexpr std::array<int, 7> kWatched = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT,
                                         SIGWINCH, SIGTSTP, SIGCONT};
std::array<struct sigaction, kWatched.size()> gWatchedPrevious;
struct sigaction gPipePrevious;
struct sigaction gFileSizePrevious;

int gCrashIn = -1;
int gCrashOut = -1;
termios gCrashSaved;
char gCrashRestore[512];
std::size_t gCrashRestoreSize = 0;
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kCrashSignals.size()> gCrashPrevious;

void OnWatchedSignal(int signal) {
  int savedErrno = errno;
  switch (signal) {
    case SIGWINCH: gResized = 1; break;
    case SIGTSTP: gStopped = 1; break;
    case SIGCONT: gContinued = 1; break;
    default: gTermination = signal; break;
  }
  char byte = 0;
  // A full pipe already wakes the loop, so a failed write loses nothing.
  [[maybe_unused]] ssize_t written = write(gWakeWrite, &byte, 1);
  errno = savedErrno;
}

void OnCrash(int signal) {
  [[maybe_unused]] ssize_t written =
      write(gCrashOut, gCrashRestore, gCrashRestoreSize);
  tcsetattr(gCrashIn, TCSANOW, &gCrashSaved);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == signal) sigaction(signal, &gCrashPrevious[i], nullptr);
  }
  // Installed with SA_NODEFER, so the signal is delivered again inside raise(). Should the
  // previous action return (a handler, or an ignored signal), end the process all the same.
  raise(signal);
  _exit(128 + signal);
}

struct sigaction ActionFor(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

}  // namespace

SignalWatch::SignalWatch() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw PlatformFailure("Cannot create a pipe");
  gWakeRead = fds[0];
  gWakeWrite = fds[1];
  gTermination = 0;
  gResized = 0;
  gStopped = 0;
  gContinued = 0;
  // SA_RESTART is left out on purpose: the key wait's poll must return when a signal arrives.
  struct sigaction action = ActionFor(OnWatchedSignal, 0);
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    sigaction(kWatched[i], &action, &gWatchedPrevious[i]);
  }
  // A device or command that goes away while ORBECK writes to it, or a write past the
  // file-size limit (EFBIG, "File too large"), is a failed write, reported through the
  // failure path, not a signal that ends the program with the terminal raw.
  struct sigaction ignore = ActionFor(SIG_IGN, 0);
  sigaction(SIGPIPE, &ignore, &gPipePrevious);
  sigaction(SIGXFSZ, &ignore, &gFileSizePrevious);
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    sigaction(kWatched[i], &gWatchedPrevious[i], nullptr);
  }
  sigaction(SIGPIPE, &gPipePrevious, nullptr);
  sigaction(SIGXFSZ, &gFileSizePrevious, nullptr);
  close(gWakeRead);
  close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
}

int SignalWatch::wakeFd() const { return gWakeRead; }

void SignalWatch::Drain() {
  char bytes[64];
  while (read(gWakeRead, bytes, sizeof bytes) > 0) {
  }
}

int SignalWatch::terminationSignal() const { return gTermination; }

bool SignalWatch::TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

bool SignalWatch::TakeStop() {
  if (!gStopped) return false;
  gStopped = 0;
  return true;
}

bool SignalWatch::TakeContinue() {
  if (!gContinued) return false;
  gContinued = 0;
  return true;
}

void SignalWatch::StopProcess() {
  struct sigaction stop = ActionFor(SIG_DFL, 0);
  struct sigaction ours;
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
}

void InstallCrashRestore(int inFd, int outFd, const termios& saved, std::string_view restore) {
  gCrashIn = inFd;
  gCrashOut = outFd;
  gCrashSaved = saved;
  gCrashRestoreSize = std::min(restore.size(), sizeof gCrashRestore);
  std::copy_n(restore.data(), gCrashRestoreSize, gCrashRestore);
  struct sigaction action = ActionFor(OnCrash, SA_NODEFER);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &action, &gCrashPrevious[i]);
  }
}

void RemoveCrashRestore() {
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &gCrashPrevious[i], nullptr);
  }
}

}  // namespace orbeck
