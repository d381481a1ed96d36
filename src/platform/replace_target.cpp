/*
 * Walks a chain of symbolic links one lstat and readlink at a time, so that each link's owner and
 * directory are checked before the name it holds is taken up. The walk ends at a name that does
 * not exist, returned without further checks, or at something other than a link, which must pass
 * CheckMayReplace first.
 */
#include "platform/replace_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/failure.h"
#include "platform/file_failure.h"
#include "platform/file_system.h"

namespace orbeck {
namespace {

// The kernel's own limit on the links in one path.
constexpr int kMaxLinks = 40;

// Group write counts here, unlike in MayFollow: mode 1770 is shared, while 0777 without the sticky
// bit is not.
bool IsSharedDirectory(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

struct stat DirectoryInfo(const std::string& name) {
  struct stat dir {};
  if (::stat(DirectoryOf(name).c_str(), &dir) != 0) FailOnFile(name, errno);
  return dir;
}

// The protected-symlink rule: a link in a sticky world-writable directory is followed only when
// the user or the directory's owner owns it.
bool MayFollow(const struct stat& link, const struct stat& dir) {
  bool stickyWorldWritable = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !stickyWorldWritable || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

std::string LinkTarget(const std::string& name) {
  char target[PATH_MAX];
  ssize_t n = ::readlink(name.c_str(), target, sizeof target);
  if (n < 0) FailOnFile(name, errno);
  // readlink cuts a long target short without an error, so a full buffer may hold only part of it.
  if (n == static_cast<ssize_t>(sizeof target)) FailOnFile(name, ENAMETOOLONG);
  std::string text(target, static_cast<std::size_t>(n));
  if (text.front() == '/') return text;
  // A relative target counts from the link's own directory: "../c" read from "a/b" gives "a/../c".
  return DirectoryOf(name) + "/" + text;
}

void CheckMayReplace(const std::string& name, const struct stat& file) {
  if (!S_ISREG(file.st_mode)) FailOnNonRegularFile(name, file.st_mode);
  // AT_EACCESS tests the effective ids, as opening the file would; the default is the real ones.
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EROFS) FailOnFile(name, EROFS);
    throw PlatformFailure("Permission denied: " + name + " (the file is read-only)");
  }
  struct stat dir = DirectoryInfo(name);
  if (IsSharedDirectory(dir) && file.st_uid != ::geteuid() && file.st_uid != dir.st_uid) {
    throw PlatformFailure("Permission denied: " + name +
                          " (another user's file in a shared directory)");
  }
}

}  // namespace

std::string ResolveReplaceTarget(const std::string& name) {
  std::string path = name;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      // After a dangling link, path is the name the link holds, so the new file is created there.
      if (errno == ENOENT) return path;  // a new file
      FailOnFile(path, errno);
    }
    if (!S_ISLNK(info.st_mode)) {
      CheckMayReplace(path, info);
      return path;
    }
    // links counts those already followed: 40 pass, and a 41st, or a loop, ends here.
    if (links == kMaxLinks) FailOnFile(name, ELOOP);
    if (!MayFollow(info, DirectoryInfo(path))) {
      throw PlatformFailure("Permission denied: " + path +
                            " (another user's link in a shared directory)");
    }
    path = LinkTarget(path);
  }
}

}  // namespace orbeck
