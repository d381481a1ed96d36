#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbeck {

// Each writes all of bytes, retrying short writes and writes interrupted by a signal. Each
// returns 0, or the errno of the write that failed (EIO for one that took nothing).
int WriteAll(int fd, std::string_view bytes);
// At a file offset, leaving the file position alone.
int WriteAllAt(int fd, std::string_view bytes, std::int64_t offset);

// The message for an errno value of a file service: the PC's wording where it has one ("Disk
// full", "File not found", "Permission denied", "Path/File access error"), else the system's.
std::string ErrorMessage(int error);
// Throws PlatformFailure with ErrorMessage(error).
[[noreturn]] void FailWithError(int error);

}  // namespace orbeck
