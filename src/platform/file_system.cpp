/*
 * Finds a file whose name on disk may differ from the given one in letter case. The name as given
 * wins; otherwise only its last part is matched without case, and the directory must be spelled
 * exactly.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace orbeck {

std::string ResolveFileName(const std::string& name) {
  struct stat info {};
  if (name.empty() || ::stat(name.c_str(), &info) == 0) return name;
  auto slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return name;
  std::string match;
  int matches = 0;
  while (dirent* entry = ::readdir(d)) {
    if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
      match = entry->d_name;
      ++matches;
    }
  }
  ::closedir(d);
  // With both a.ork and A.ORK there, A.Ork is ambiguous and comes back unchanged, as with no
  // match.
  if (matches != 1) return name;
  return slash == std::string::npos ? match : dir + match;
}

int FileExists(std::string_view name) {
  // Anything from the first zero byte on is dropped.
  std::string plain(name.substr(0, name.find('\0')));
  if (plain.empty()) return -1;
  struct stat info {};
  return ::stat(ResolveFileName(plain).c_str(), &info) == 0 ? 0 : -1;
}

}  // namespace orbeck
