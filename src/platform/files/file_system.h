#pragma once

#include <string>
#include <string_view>

namespace orbeck {

// File names: ORBECK creates its files with the upper-case names it forms. When opening, the
// exact name is tried first, then a single case-insensitive match in the same directory, since
// books copied from DOS disks are often lower case. Returns the name to use (the given one
// when nothing matches).
std::string ResolveFileName(const std::string& name);

// The directory that holds name: "." for a bare name, "/" for one at the root.
std::string DirectoryOf(const std::string& name);

// Puts the directory that holds path on disk, so that a name made or renamed there lasts
// through a crash. A directory that cannot be opened or synced is left as it is.
void SyncDirectoryOf(const std::string& path);

// The permission bits a new file gets: 0666 less those the umask clears.
unsigned NewFilePermissions();

// 0 when a file (or directory) of that name exists, -1 when it does not or the name is empty.
// The name ends at its first zero byte, as the callers append one.
int FileExists(std::string_view name);

}  // namespace orbeck
