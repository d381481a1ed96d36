/*
 * Loops over write, pwrite and writev until all bytes are taken or a write fails. WriteAll and
 * WriteAllAt share one loop and differ only in the step they pass it. WriteAllGathered keeps its
 * own position, since a short writev may stop inside any piece.
 */
#include "platform/posix_io.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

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
  // offset is captured by reference so that each retry starts after the bytes already written.
  return WriteAllWith(bytes, [fd, &offset](const char* data, std::size_t size) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n > 0) offset += n;
    return n;
  });
}

int WriteAllGathered(int fd, std::span<const std::string_view> pieces) {
  std::array<iovec, IOV_MAX> vectors;
  std::size_t next = 0;     // the first piece not written whole
  std::size_t written = 0;  // the bytes of that piece already written
  for (;;) {
    std::size_t count = 0;
    // At most IOV_MAX pieces go into one call; later ones wait for the next round. Empty pieces
    // take no slot, so a count of 0 means nothing is left.
    for (std::size_t i = next; i < pieces.size() && count < vectors.size(); ++i) {
      const std::string_view piece = pieces[i].substr(i == next ? written : 0);
      if (!piece.empty()) vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
    }
    if (count == 0) return 0;
    ssize_t n = ::writev(fd, vectors.data(), static_cast<int>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    // With pieces of 3 and 5 bytes and n = 4, the first is passed and written becomes 1 in the
    // second.
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      const std::size_t rest = pieces[next].size() - written;
      if (left < rest) {
        written += left;
        break;
      }
      left -= rest;
      ++next;
      written = 0;
    }
  }
}

}  // namespace orbeck
