#pragma once

#include <string>

namespace orbeck {

// The failure of a file service on name with the given errno value: the DOS message of
// ErrorMessage (platform/posix_io.h: "File not found", "Permission denied" ...), the file's
// name and why,
// for example "File not found: /DEV/X.ORK (no directory /DEV)" or "Path/File access error:
// OLD.ASC (a directory)". Throws PlatformFailure.
[[noreturn]] void FailOnFile(const std::string& name, int error);

// The same for a name that exists but is not a regular file.
[[noreturn]] void FailOnNonRegularFile(const std::string& name, unsigned mode);

}  // namespace orbeck
