#include "platform/system_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/failure.h"
#include "platform/posix_io.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace orbeck {
namespace {

// The PC's report for a printer that does not take the bytes.
constexpr const char* kDeviceFault = "Device fault";

// What runs when ORBECK_PRINTER is unset. "-o raw" keeps the spooler from converting the CR LF
// line ends or refusing the zero bytes that a listing of unfilled fields carries.
constexpr const char* kSpoolerCommand = "lp -o raw";

// How long a run waits on its command before it lets the program look at its screen again.
constexpr int kWaitSliceMs = 50;

// Appends every run to a file or device.
class FilePrinterJob : public PrinterJob {
 public:
  explicit FilePrinterJob(UniqueFd fd) : fd_(std::move(fd)) {}

  void EndJob() override { fd_.reset(); }

 protected:
  void Send(std::string_view bytes) override {
    if (WriteAll(fd_.get(), bytes) != 0) throw PlatformFailure(kDeviceFault);
  }

 private:
  UniqueFd fd_;
};

// Feeds one run to a command's standard input, through /bin/sh -c. The command's input is one
// end of a socket pair rather than a pipe, so that send() with MSG_NOSIGNAL reports a command
// that stopped reading as an error instead of raising SIGPIPE, which would end ORBECK.
class CommandPrinterJob : public PrinterJob {
 public:
  CommandPrinterJob(const std::string& command, std::function<void()> whileWaiting)
      : whileWaiting_(std::move(whileWaiting)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      throw PlatformFailure(kDeviceFault);
    }
    input_ = UniqueFd(ends[0]);
    UniqueFd childEnd(ends[1]);
    pid_ = Spawn(command, childEnd.get());
    if (pid_ < 0) throw PlatformFailure(kDeviceFault);
  }

  ~CommandPrinterJob() override {
    if (pid_ < 0) return;
    // An abandoned run must not reach the printer half done. The command leads a session of its
    // own, so this reaches every process of a pipeline, not only the shell.
    ::kill(-pid_, SIGTERM);
    input_.reset();
    ExitedCleanly();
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
        if (result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        throw PlatformFailure(kDeviceFault);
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
      if (n <= 0) throw PlatformFailure(kDeviceFault);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  // Starts the command with input as its standard input. Its output and messages go to
  // /dev/null, and it runs in a session of its own without a controlling terminal: anything it
  // wrote to or read from the terminal (a password prompt, say) would land in ORBECK's screen
  // and keys.
  static pid_t Spawn(const std::string& command, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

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

  // Waits for the command; true when it ended with exit status 0.
  bool ExitedCleanly() {
    int status = 0;
    pid_t result;
    do {
      result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    pid_ = -1;
    return result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

  std::function<void()> whileWaiting_;
  UniqueFd input_;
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
  if (!fd) throw PlatformFailure(kDeviceFault);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw PlatformFailure(kDeviceFault);
  }
  return std::make_unique<FilePrinterJob>(std::move(fd));
}

}  // namespace

std::unique_ptr<PrinterJob> OpenSystemPrinter(std::function<void()> whileWaiting) {
  const char* setting = std::getenv("ORBECK_PRINTER");
  std::string printer = setting ? setting : "";
  if (printer.empty()) {
    return std::make_unique<CommandPrinterJob>(kSpoolerCommand, std::move(whileWaiting));
  }
  if (printer.front() == '|') {
    // "|" alone would run an empty command, which takes every listing and prints nothing.
    if (printer.find_first_not_of(" \t", 1) == std::string::npos) {
      throw PlatformFailure(std::string(kDeviceFault) + ": ORBECK_PRINTER names no command after |");
    }
    return std::make_unique<CommandPrinterJob>(printer.substr(1), std::move(whileWaiting));
  }
  return OpenPrinterFile(printer);
}

}  // namespace orbeck
