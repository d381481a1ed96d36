#include "platform/terminal/session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/failure.h"
#include "platform/files/posix_io.h"
#include "platform/terminal/signals.h"

namespace orbeck {
namespace {

// Used on the way out, where a terminal that has gone away is no reason to stop restoring.
void WriteQuietly(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

}  // namespace

TerminalSession::TerminalSession() : end_(terminfo_.End()) {
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) {
    throw PlatformFailure("Cannot read the terminal's settings");
  }
  Start();
  InstallCrashRestore(STDIN_FILENO, STDOUT_FILENO, saved_, end_);
  try {
    signals_ = std::make_unique<SignalWatch>();
  } catch (...) {
    RemoveCrashRestore();
    End();
    throw;
  }
}

TerminalSession::~TerminalSession() {
  signals_.reset();
  RemoveCrashRestore();
  End();
}

void TerminalSession::Start() {
  termios raw = saved_;
  cfmakeraw(&raw);  // also clears ISIG and IXON: Ctrl+C, Ctrl+Z, Ctrl+S are keys
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // A continue in the background stops the process again here (SIGTTOU) until it is in the
  // foreground; the call then returns EINTR and is made again.
  int result;
  do {
    result = tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw PlatformFailure("Cannot set the terminal's settings");
  try {
    Write(terminfo_.Start());
  } catch (...) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    throw;
  }
}

void TerminalSession::End() {
  WriteQuietly(end_);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return {25, 80};
  return {size.ws_row, size.ws_col};
}

void TerminalSession::Write(std::string_view bytes) {
  const int error = WriteAll(STDOUT_FILENO, bytes);
  if (error == EIO) {
    hungUp_ = true;
    throw TerminationSignal(SIGHUP, strsignal(SIGHUP));
  }
  if (error != 0) throw PlatformFailure("Cannot write to the terminal");
}

std::string TerminalSession::Wait(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_->wakeFd(), POLLIN, 0}};
  int ready = poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return {};
    throw PlatformFailure("Cannot wait for the keyboard");
  }
  if (fds[1].revents & POLLIN) signals_->Drain();
  if (fds[0].revents == 0) return {};
  char bytes[4096];
  ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  // A terminal that has hung up reads as its end; the SIGHUP that comes with it may arrive
  // later, or not at all where ORBECK does not lead the terminal's session.
  if (n == 0 || (n < 0 && errno == EIO)) {
    hungUp_ = true;
    return {};
  }
  if (n < 0) throw PlatformFailure("Cannot read the keyboard");
  return std::string(bytes, static_cast<std::size_t>(n));
}

int TerminalSession::terminationSignal() const {
  if (int signal = signals_->terminationSignal()) return signal;
  return hungUp_ ? SIGHUP : 0;
}

bool TerminalSession::TakeResize() { return signals_->TakeResize(); }

bool TerminalSession::TakeStopAndContinue() {
  bool repaint = false;
  if (signals_->TakeStop()) {
    End();
    signals_->StopProcess();
    repaint = true;
  }
  if (signals_->TakeContinue()) repaint = true;
  // Whoever ran while ORBECK was stopped may have changed the terminal's modes and screen.
  if (repaint) Start();
  return repaint;
}

}  // namespace orbeck
