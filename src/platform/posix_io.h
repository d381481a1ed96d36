#pragma once

#include <cstdint>
#include <string_view>

namespace orbeck {

// Each writes all of bytes, retrying short writes and writes interrupted by a signal. Each
// returns 0, or the errno of the write that failed (EIO for one that took nothing).
int WriteAll(int fd, std::string_view bytes);
// At a file offset, leaving the file position alone.
int WriteAllAt(int fd, std::string_view bytes, std::int64_t offset);

}  // namespace orbeck
