#pragma once

#include <string>

namespace orbeck {

// True when name is a directory (or a link to one). A folder of files is read and written
// through LockedFolder (locked_folder.h).
bool IsDirectory(const std::string& name);

}  // namespace orbeck
