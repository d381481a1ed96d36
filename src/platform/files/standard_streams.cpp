#include "platform/files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orbeck {

std::optional<ClosedStandardStreams> OpenClosedStandardStreams() {
  ClosedStandardStreams closed;
  bool* const wasClosed[] = {&closed.in, &closed.out, &closed.err};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so open() takes the lowest free number: fd.
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return std::nullopt;
    *wasClosed[fd] = true;
  }
  return closed;
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace orbeck
