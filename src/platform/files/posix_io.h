#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbeck {

// Memory the system copies a file into starts on a multiple of this many bytes (a cache line):
// copied into memory that does not, a file is read slower on some processors. A large
// std::vector or std::string starts just there.
inline constexpr std::size_t kReadAlignment = 64;

// Each writes all of bytes, retrying short writes and writes interrupted by a signal. Each
// returns 0, or the errno of the write that failed (EIO for one that took nothing).
int WriteAll(int fd, std::string_view bytes);
// At a file offset, leaving the file position alone.
int WriteAllAt(int fd, std::string_view bytes, std::int64_t offset);

}  // namespace orbeck
