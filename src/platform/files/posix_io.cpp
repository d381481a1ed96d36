#include "platform/files/posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace orbeck {
namespace {

// Calls step(data, size) until it has taken every byte; step returns what one write() took.
template <typename Step>
int WriteAllWith(std::string_view bytes, Step step) {
  while (!bytes.empty()) {
    ssize_t n = step(bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
  return WriteAllWith(bytes, [fd](const char* data, std::size_t size) {
    return ::write(fd, data, size);
  });
}

int WriteAllAt(int fd, std::string_view bytes, std::int64_t offset) {
  return WriteAllWith(bytes, [fd, &offset](const char* data, std::size_t size) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n > 0) offset += n;
    return n;
  });
}

}  // namespace orbeck
