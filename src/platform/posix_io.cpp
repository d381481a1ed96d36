#include "platform/posix_io.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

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

int WriteAllGathered(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> vectors;
  std::size_t next = 0;   // the first piece not wholly written
  std::size_t done = 0;   // what of it is
  for (;;) {
    while (next < pieces.size() && done == pieces[next].size()) {
      ++next;
      done = 0;
    }
    if (next == pieces.size()) return 0;
    vectors.clear();
    for (std::size_t i = next; i < pieces.size() && vectors.size() < IOV_MAX; ++i) {
      std::string_view piece = i == next ? pieces[i].substr(done) : pieces[i];
      vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    ssize_t n = ::writev(fd, vectors.data(), static_cast<int>(vectors.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      std::size_t taken = std::min(left, pieces[next].size() - done);
      left -= taken;
      done += taken;
      if (done == pieces[next].size()) {
        ++next;
        done = 0;
      }
    }
  }
}

int WriteAllAt(int fd, std::string_view bytes, std::int64_t offset) {
  return WriteAllWith(bytes, [fd, &offset](const char* data, std::size_t size) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n > 0) offset += n;
    return n;
  });
}

}  // namespace orbeck
