#pragma once

#include <string>

namespace orbeck {

// The failure of a file service on name with the given errno value: the DOS message ("File
// not found", "Permission denied", "Path/File access error" ...), the file's name and why,
// for example "File not found: /DEV/X.ORK (no directory /DEV)" or "Path/File access error:
// OLD.ASC (a directory)". Throws PlatformFailure.
[[noreturn]] void FailOnFile(const std::string& name, int error);

// The same for a name that exists but is not a regular file.
[[noreturn]] void FailOnNonRegularFile(const std::string& name, unsigned mode);

// The directory that holds name: "." for a bare name.
std::string DirectoryOf(const std::string& name);

}  // namespace orbeck
