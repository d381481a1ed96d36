#include "platform/terminal/session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/posix_io.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/signals.h"

namespace orbeck {
namespace {

// Used on the way out, where a terminal that has gone away is no reason to stop restoring.
void WriteQuietly(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

}  // namespace

TerminalSession::TerminalSession() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw PlatformFailure("standard input and output must be a terminal");
  }
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    throw PlatformFailure("Cannot read the terminal's settings");
  }
  erase_ = saved.c_cc[VERASE];
  colours_ = TerminalColours(STDOUT_FILENO);
  try {
    termios raw = saved;
    cfmakeraw(&raw);  // also clears ISIG and IXON: Ctrl+C, Ctrl+Z, Ctrl+S are keys
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
      throw PlatformFailure("Cannot set the terminal's settings");
    }
    OnExit([saved] { tcsetattr(STDIN_FILENO, TCSADRAIN, &saved); });

    InstallCrashRestore(STDIN_FILENO, STDOUT_FILENO, saved);
    OnExit(RemoveCrashRestore);

    Write("\x1b[?1049h");
    OnExit([] { WriteQuietly("\x1b[?1049l"); });
    // DECSCUSR 0 gives back the cursor shape the user has set up.
    Write("\x1b[?25l");
    OnExit([] { WriteQuietly("\x1b[0m\x1b[0 q\x1b[?25h"); });

    signals_ = std::make_unique<SignalWatch>();
    OnExit([this] { signals_.reset(); });
  } catch (...) {
    Restore();
    throw;
  }
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::OnExit(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

void TerminalSession::Restore() {
  while (!undo_.empty()) {
    undo_.back()();
    undo_.pop_back();
  }
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return {25, 80};
  return {size.ws_row, size.ws_col};
}

void TerminalSession::Write(std::string_view bytes) {
  if (WriteAll(STDOUT_FILENO, bytes) != 0) throw PlatformFailure("Cannot write to the terminal");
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
  if (n <= 0) throw PlatformFailure("The terminal was closed");
  return std::string(bytes, static_cast<std::size_t>(n));
}

int TerminalSession::terminationSignal() const { return signals_->terminationSignal(); }

bool TerminalSession::TakeResize() { return signals_->TakeResize(); }

}  // namespace orbeck
