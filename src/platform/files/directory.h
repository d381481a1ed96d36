#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

// A folder of small files, each replaced whole, as a folder of vCards is kept.

// True when name is a directory (or a link to one).
bool IsDirectory(const std::string& name);

// Creates the directory unless one of that name exists (its parent must), and puts the new
// name on disk. Fails (PlatformFailure naming it) when it cannot.
void MakeDirectory(const std::string& name);

// The names of the entries of a directory, "." and ".." left out, in no particular order.
// Fails when the directory cannot be read.
std::vector<std::string> ListDirectory(const std::string& dir);

// True when name is a regular file holding exactly bytes.
bool FileHolds(const std::string& name, std::string_view bytes);

// Writes bytes into a new hidden file beside name (".NAME.orbeck-XXXXXX"), puts it on disk
// and renames it over name, so that name is either its old file or the new one, whole. The new
// file gets the permission bits of the regular file it replaces, else those the umask leaves.
// The directory is not synced: SyncDirectory once after many files. Fails when it cannot.
void WriteFileByRename(const std::string& name, std::string_view bytes);

// Removes the file; fails when it cannot, unless it is gone already.
void RemoveFile(const std::string& name);

// Puts the names made, renamed and removed in the directory on disk.
void SyncDirectory(const std::string& dir);

}  // namespace orbeck
