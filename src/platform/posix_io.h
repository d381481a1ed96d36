#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orbeck {

// Each writes all of bytes, retrying short writes and writes interrupted by a signal. Each
// returns 0, or the errno of the write that failed (EIO for one that took nothing).
int WriteAll(int fd, std::string_view bytes);
// At a file offset, leaving the file position alone.
int WriteAllAt(int fd, std::string_view bytes, std::int64_t offset);
// All of pieces, one after the other, gathered into few system calls without a copy.
int WriteAllGathered(int fd, std::span<const std::string_view> pieces);

}  // namespace orbeck
