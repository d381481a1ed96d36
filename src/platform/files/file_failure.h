#pragma once

#include <string>

namespace orbeck {

// The message for an errno value of a file service: the PC's wording where it has one ("Disk
// full", "File not found", "Permission denied", "Path/File access error"), else the system's.
std::string ErrorMessage(int error);
// Throws PlatformFailure with ErrorMessage(error).
[[noreturn]] void FailWithError(int error);

// The failure of a file service on name with the given errno value: the message of
// ErrorMessage, the file's name and why, for example "File not found: /DEV/X.ORK (no directory
// /DEV)" or "Path/File access error: OLD.ASC (a directory)". Throws PlatformFailure.
[[noreturn]] void FailOnFile(const std::string& name, int error);

// The same for a name that exists but is not a regular file.
[[noreturn]] void FailOnNonRegularFile(const std::string& name, unsigned mode);

}  // namespace orbeck
