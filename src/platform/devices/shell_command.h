#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/unique_fd.h"

namespace orbeck {

// A command the user configured, run through /bin/sh -c, fed on its standard input. Its output
// goes to /dev/null; its messages are kept in memory, so that a failure can say what the
// command complained of. It runs in a session of its own without a controlling terminal:
// anything it wrote to or read from the terminal (a password prompt, say) would land in
// ORBECK's screen and keys.
//
// Its input is one end of a socket pair rather than a pipe, so that a command that stopped
// reading is an error of Send() instead of a SIGPIPE, which would end ORBECK. While it waits on
// the command (a full input, the command still working at Finish()), whileWaiting is called
// every 50 ms, so that the screen is kept and a signal or a resize is handled within a frame;
// what it throws stops the command. Destroying a running command stops it.
class ShellCommand {
 public:
  explicit ShellCommand(std::function<void()> whileWaiting = {})
      : whileWaiting_(std::move(whileWaiting)) {}
  ~ShellCommand();
  ShellCommand(const ShellCommand&) = delete;
  ShellCommand& operator=(const ShellCommand&) = delete;

  // Starts command with ORBECK's environment, where the "NAME=value" entries of environment
  // are added or take the place of a variable of that name. 0 when it runs; else the errno of
  // the socket pair that could not be made, or -1 when the shell could not be started.
  int Start(const std::string& command, const std::vector<std::string>& environment = {});
  // Sends bytes to the command's input; false when the command stopped reading.
  bool Send(std::string_view bytes);
  // Ends the command's input and waits for it to end; Outcome() of how it ended. Empty when no
  // command runs.
  std::string Finish();
  // Ends the command (SIGTERM to its whole session, so every process of a pipeline), waits for
  // it and gives Outcome() of how it ended. Empty when no command runs.
  std::string Stop();

 private:
  // Empty when the command ended with exit status 0, else how it ended: the first line of its
  // messages, or its status when it said nothing.
  std::string Outcome(pid_t result, int status) const;
  void WaitSlice(int fd, short events);

  std::function<void()> whileWaiting_;
  UniqueFd input_;
  UniqueFd messages_;
  pid_t pid_ = -1;
};

}  // namespace orbeck
