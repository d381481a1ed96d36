#include "support/pty_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace orbeck::test {

PtyModem::PtyModem() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal available");
  }
  slavePath_ = ::ptsname(master_);
  // Opened once and closed: the settings the program gives the device must outlive its
  // close, and a pty keeps them only after its slave has been opened once.
  int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  if (slave >= 0) ::close(slave);
}

PtyModem::~PtyModem() {
  if (master_ >= 0) ::close(master_);
}

std::string PtyModem::ReadUntilClosed() {
  std::string bytes;
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, 3000) <= 0) return bytes;
    char chunk[256];
    ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // The master reads EIO once the last holder of the slave has closed it.
      closed_ = n < 0 && errno == EIO;
      return bytes;
    }
  }
}

bool PtyModem::DeviceIsOpen() const {
  pollfd ready{master_, POLLIN, 0};
  ::poll(&ready, 1, 0);
  return (ready.revents & POLLHUP) == 0;
}

}  // namespace orbeck::test
