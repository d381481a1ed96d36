/*
 * Maps a file name as given to the one on disk, and finds or syncs the directory around it. The
 * existence test resolves its name first, so it also finds a file whose name differs only in case.
 */
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbeck {

std::string ResolveFileName(const std::string& name) {
  struct stat info {};
  if (name.empty() || ::stat(name.c_str(), &info) == 0) return name;
  const std::size_t baseStart = name.rfind('/') + 1;  // 0 for a bare name
  const std::string base = name.substr(baseStart);
  DIR* d = ::opendir(DirectoryOf(name).c_str());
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
  // With both Book.ork and book.ork present, BOOK.ORK could mean either, so the name stays as
  // given.
  if (matches != 1) return name;
  // Only the last part changes: cards/BOOK.ORK becomes cards/book.ork.
  return name.substr(0, baseStart) + match;
}

std::string DirectoryOf(const std::string& name) {
  auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  // For /BOOK.ORK the text before the slash is empty, hence the explicit root.
  return slash == 0 ? "/" : name.substr(0, slash);
}

void SyncDirectoryOf(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

unsigned NewFilePermissions() {
  // The umask can only be read by setting it; it is set straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A umask of 022 gives 0644.
  return 0666 & ~mask;
}

int FileExists(std::string_view name) {
  std::string plain(name.substr(0, name.find('\0')));
  if (plain.empty()) return -1;
  struct stat info {};
  return ::stat(ResolveFileName(plain).c_str(), &info) == 0 ? 0 : -1;
}

}  // namespace orbeck
