#include "platform/devices/shell_command.h"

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
#include <cstring>

extern char** environ;

namespace orbeck {
namespace {

// How long a wait on the command lasts before the program may look at its screen again.
constexpr int kWaitSliceMs = 50;

// The first line a command wrote to its messages file, or empty: at most a screen line of
// it, with control characters as blanks, so that it fits the one line of a report.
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

// ORBECK's environment with the "NAME=value" entries of added in it, each in the place of a
// variable of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const std::string& variable : added) {
      std::string_view name(variable.data(), variable.find('='));
      replaced = replaced || (text.starts_with(name) && text.size() > name.size() &&
                              text[name.size()] == '=');
    }
    if (!replaced) entries.emplace_back(text);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

// Starts the command with input as its standard input, its output to /dev/null and its
// messages to messages (/dev/null too when that is not open).
pid_t Spawn(const std::string& command, const std::vector<std::string>& environment, int input,
            int messages) {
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
  std::vector<std::string> entries = EnvironmentWith(environment);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

ShellCommand::~ShellCommand() { Stop(); }

int ShellCommand::Start(const std::string& command, const std::vector<std::string>& environment) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return errno;
  input_ = UniqueFd(ends[0]);
  UniqueFd childEnd(ends[1]);
  messages_ = UniqueFd(::memfd_create("orbeck-command-messages", MFD_CLOEXEC));
  pid_ = Spawn(command, environment, childEnd.get(), messages_.get());
  return pid_ < 0 ? -1 : 0;
}

bool ShellCommand::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(input_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitSlice(input_.get(), POLLOUT);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ShellCommand::Finish() {
  if (pid_ < 0) return {};
  input_.reset();
  // A pidfd becomes readable when the command ends; without one, look every slice.
  UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  for (;;) {
    int status = 0;
    pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result < 0 && errno == EINTR) continue;
    if (result != 0) {
      pid_ = -1;
      return Outcome(result, status);
    }
    WaitSlice(ended.get(), POLLIN);
  }
}

std::string ShellCommand::Stop() {
  if (pid_ < 0) return {};
  ::kill(-pid_, SIGTERM);
  input_.reset();
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  pid_ = -1;
  return Outcome(result, status);
}

std::string ShellCommand::Outcome(pid_t result, int status) const {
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
void ShellCommand::WaitSlice(int fd, short events) {
  if (fd >= 0) {
    pollfd ready{fd, events, 0};
    ::poll(&ready, 1, kWaitSliceMs);
  } else {
    ::poll(nullptr, 0, kWaitSliceMs);
  }
  if (whileWaiting_) whileWaiting_();
}

}  // namespace orbeck
