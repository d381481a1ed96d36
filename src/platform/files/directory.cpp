#include "platform/files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_system.h"
#include "platform/files/posix_io.h"
#include "platform/files/unique_fd.h"

namespace orbeck {

bool IsDirectory(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void MakeDirectory(const std::string& name) {
  if (::mkdir(name.c_str(), 0777) == 0) {
    SyncDirectoryOf(name);
    return;
  }
  if (errno == EEXIST && IsDirectory(name)) return;
  FailOnFile(name, errno);
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  DIR* entries = ::opendir(dir.c_str());
  if (entries == nullptr) FailOnFile(dir, errno);
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(entries)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(entries);
  if (error != 0) FailOnFile(dir, error);
  return names;
}

bool FileHolds(const std::string& name, std::string_view bytes) {
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(bytes.size())) {
    return false;
  }
  std::string held(bytes.size() + 1, '\0');  // a byte more, to see a file grown since
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), held.data() + got, held.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == held.size()) break;
  }
  return got == bytes.size() && std::string_view(held).substr(0, got) == bytes;
}

void WriteFileByRename(const std::string& name, std::string_view bytes) {
  const std::size_t slash = name.rfind('/') + 1;  // 0 for a bare name
  std::string temp = name.substr(0, slash) + "." + name.substr(slash) + ".orbeck-XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) FailOnFile(name, errno);
  struct stat old {};
  mode_t mode = NewFilePermissions();
  if (::stat(name.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
  int error = ::fchmod(fd.get(), mode) != 0 ? errno : WriteAll(fd.get(), bytes);
  // The data must be on disk before the name points at it.
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    FailOnFile(name, error);
  }
}

void RemoveFile(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) FailOnFile(name, errno);
}

void SyncDirectory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) FailOnFile(dir, errno);
  if (::fsync(fd.get()) != 0 && errno != EINVAL) FailOnFile(dir, errno);
}

}  // namespace orbeck
