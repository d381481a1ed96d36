/*
 * Tells directories from other names; a failed stat counts as none.
 */
#include "platform/files/directory.h"

#include <sys/stat.h>

namespace orbeck {

bool IsDirectory(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace orbeck
