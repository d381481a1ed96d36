#include "platform/devices/system_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/files/posix_io.h"
#include "platform/files/unique_fd.h"

extern char** environ;

namespace orbeck {
namespace {

// The PC's report for a printer that does not take the bytes; what follows it names the
// printer and the reason.
constexpr const char* kDeviceFault = "Device fault";

// What runs when ORBECK_PRINTER is unset. "-o raw" keeps the spooler from converting the CR LF
// line ends or refusing the zero bytes that a listing of unfilled fields carries.
constexpr const char* kSpoolerCommand = "lp -o raw";

// How long a run waits on its command before it lets the program look at its screen again.
constexpr int kWaitSliceMs = 50;

// The report for a printer (a file, a device or a command) that failed with errno error.
[[noreturn]] void FailOnPrinter(const std::string& printer, int error) {
  throw PlatformFailure(std::string(kDeviceFault) + ": " + printer + " (" + std::strerror(error) + ")");
}

// The first line a command wrote to its messages file, or empty: at most a screen line of
// it, with control characters as blanks, so that it fits the one line of the report.
std::string FirstLineOf(int messages) {
  char bytes[160];
  ssize_t n = messages < 0 ? -1 : ::pread(messages, bytes, sizeof bytes, 0);
  std::string text(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
  text = text.substr(0, text.find('\n'));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Appends every run to a file or device.
class FilePrinterJob : public PrinterJob {
 public:
  FilePrinterJob(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  void EndJob() override { fd_.reset(); }

 protected:
  void Send(std::string_view bytes) override {
    if (int error = WriteAll(fd_.get(), bytes)) FailOnPrinter(path_, error);
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

// Feeds one run to a command's standard input, through /bin/sh -c. The command's input is one
// end of a socket pair rather than a pipe, so that send() with MSG_NOSIGNAL reports a command
// that stopped reading as an error instead of raising SIGPIPE, which would end ORBECK. Its
// messages are kept in memory, so that a failure can say what the command complained of.
class CommandPrinterJob : public PrinterJob {
 public:
  // hint, when not empty, ends the report of a failure.
  CommandPrinterJob(const std::string& command, std::string hint,
                    std::function<void()> whileWaiting)
      : command_(command), hint_(std::move(hint)), whileWaiting_(std::move(whileWaiting)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      FailOnPrinter(command_, errno);
    }
    input_ = UniqueFd(ends[0]);
    UniqueFd childEnd(ends[1]);
    messages_ = UniqueFd(::memfd_create("orbeck-printer-messages", MFD_CLOEXEC));
    pid_ = Spawn(command, childEnd.get(), messages_.get());
    if (pid_ < 0) Fail("cannot be started");
  }

  ~CommandPrinterJob() override {
    if (pid_ < 0) return;
    // An abandoned run must not reach the printer half done. The command leads a session of its
    // own, so this reaches every process of a pipeline, not only the shell.
    ::kill(-pid_, SIGTERM);
    input_.reset();
    Outcome();
  }

  void EndJob() override {
    input_.reset();
    // A pidfd becomes readable when the command ends; without one, look every slice.
    UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    for (;;) {
      int status = 0;
      pid_t result = ::waitpid(pid_, &status, WNOHANG);
      if (result < 0 && errno == EINTR) continue;
      if (result != 0) {
        pid_ = -1;
        std::string outcome = OutcomeOf(result, status);
        if (!outcome.empty()) Fail(outcome);
        return;
      }
      WaitSlice(ended.get(), POLLIN);
    }
  }

 protected:
  void Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::send(input_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitSlice(input_.get(), POLLOUT);
        continue;
      }
      if (n <= 0) {
        // The command stopped reading: it has ended or is about to, and may have said why.
        ::kill(-pid_, SIGTERM);
        input_.reset();
        std::string outcome = Outcome();
        Fail(outcome.empty() ? "stopped reading" : outcome);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  // Starts the command with input as its standard input, its output to /dev/null and its
  // messages to messages (/dev/null too when that is not open). It runs in a session of its
  // own without a controlling terminal: anything it wrote to or read from the terminal (a
  // password prompt, say) would land in ORBECK's screen and keys.
  static pid_t Spawn(const std::string& command, int input, int messages) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (messages >= 0) {
      posix_spawn_file_actions_adddup2(&actions, messages, STDERR_FILENO);
    } else {
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }

    // The command starts with no signal blocked and SIGPIPE at its default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                               POSIX_SPAWN_SETSID);

    std::string shell = "/bin/sh";
    std::string name = "sh";
    std::string option = "-c";
    std::string text = command;
    char* argv[] = {name.data(), option.data(), text.data(), nullptr};
    pid_t pid = -1;
    int error = posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
  }

  // Waits for the command and gives OutcomeOf its end.
  std::string Outcome() {
    int status = 0;
    pid_t result;
    do {
      result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    pid_ = -1;
    return OutcomeOf(result, status);
  }

  // Empty when waitpid's result and status say the command ended with exit status 0, else how
  // it ended: the first line of its messages, or its status when it said nothing.
  std::string OutcomeOf(pid_t result, int status) const {
    if (result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string said = FirstLineOf(messages_.get());
    if (!said.empty()) return said;
    if (result > 0 && WIFEXITED(status)) {
      return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (result > 0 && WIFSIGNALED(status)) return strsignal(WTERMSIG(status));
    return "ended in an unknown way";
  }

  // Waits up to one slice for fd to be ready for events (only the slice when fd is -1), then
  // lets the program look at its screen and signals.
  void WaitSlice(int fd, short events) {
    if (fd >= 0) {
      pollfd ready{fd, events, 0};
      ::poll(&ready, 1, kWaitSliceMs);
    } else {
      ::poll(nullptr, 0, kWaitSliceMs);
    }
    if (whileWaiting_) whileWaiting_();
  }

  [[noreturn]] void Fail(const std::string& reason) {
    std::string report = std::string(kDeviceFault) + ": " + command_ + ": " + reason;
    if (!hint_.empty()) report += "; " + hint_;
    throw PlatformFailure(report);
  }

  std::string command_;
  std::string hint_;
  std::function<void()> whileWaiting_;
  UniqueFd input_;
  UniqueFd messages_;
  pid_t pid_ = -1;
};

// Opened without waiting: a FIFO that nobody reads would block open() for ever, and is a
// printer that does not take the bytes. Once open, writes wait for the reader again.
std::unique_ptr<PrinterJob> OpenPrinterFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd && errno == ENXIO) {
    throw PlatformFailure(std::string(kDeviceFault) + ": nothing reads " + path);
  }
  if (!fd) FailOnPrinter(path, errno);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    FailOnPrinter(path, errno);
  }
  return std::make_unique<FilePrinterJob>(std::move(fd), path);
}

}  // namespace

std::unique_ptr<PrinterJob> OpenSystemPrinter(std::function<void()> whileWaiting) {
  const char* setting = std::getenv("ORBECK_PRINTER");
  std::string printer = setting ? setting : "";
  if (printer.empty()) {
    return std::make_unique<CommandPrinterJob>(
        kSpoolerCommand, "set ORBECK_PRINTER to a file, a device or |command to print elsewhere",
        std::move(whileWaiting));
  }
  if (printer.front() == '|') {
    // "|" alone would run an empty command, which takes every listing and prints nothing.
    if (printer.find_first_not_of(" \t", 1) == std::string::npos) {
      throw PlatformFailure(std::string(kDeviceFault) + ": ORBECK_PRINTER names no command after |");
    }
    return std::make_unique<CommandPrinterJob>(printer.substr(1), "", std::move(whileWaiting));
  }
  return OpenPrinterFile(printer);
}

}  // namespace orbeck
