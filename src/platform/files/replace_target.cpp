#include "platform/files/replace_target.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

#include "platform/text/cp437.h"
#include "platform/failure.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_system.h"
#include "platform/files/unique_fd.h"

namespace orbeck {
namespace {

// The kernel's own limit on the links in one path.
constexpr int kMaxLinks = 40;

bool IsSharedDirectory(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

struct stat DirectoryInfo(const std::string& dirName, const std::string& shownName) {
  struct stat dir {};
  if (::stat(dirName.c_str(), &dir) != 0) FailOnFile(shownName, errno);
  return dir;
}

// The protected-symlink rule: a link in a sticky world-writable directory is followed only when
// the user or the directory's owner owns it.
bool MayFollow(const struct stat& link, const struct stat& dir) {
  bool stickyWorldWritable = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !stickyWorldWritable || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

std::string LinkText(const std::string& name) {
  char target[PATH_MAX];
  ssize_t n = ::readlink(name.c_str(), target, sizeof target);
  if (n < 0) FailOnFile(name, errno);
  if (n == static_cast<ssize_t>(sizeof target)) FailOnFile(name, ENAMETOOLONG);
  return std::string(target, static_cast<std::size_t>(n));
}

// The components of a path, in order; empty ones (from "//") and "." are left out.
void PrependComponents(const std::string& path, std::deque<std::string>& parts) {
  std::deque<std::string> mine;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") mine.push_back(part);
    start = end + 1;
  }
  parts.insert(parts.begin(), mine.begin(), mine.end());
}

std::string Join(const std::string& dir, const std::string& part) {
  if (dir.empty()) return part;
  return dir == "/" ? "/" + part : dir + "/" + part;
}

// Every book, open or not, is a file named NAME.ORK: an export must never write one.
bool HasBookExtension(const std::string& name) {
  return name.size() >= 4 && UpperCp437(std::string_view(name).substr(name.size() - 4)) == ".ORK";
}

// True when a running ORBECK holds the file locked: the book it has open (under any name or
// link), or the new book of a sort or removal under way. Each takes an exclusive flock, which
// a shared one taken here on a new open file conflicts with even within this process.
bool LockedByOrbeck(const std::string& name) {
  constexpr int kProbe = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(::open(name.c_str(), O_RDONLY | kProbe));
  if (!fd && errno == EACCES) fd = UniqueFd(::open(name.c_str(), O_WRONLY | kProbe));
  if (!fd) FailOnFile(name, errno);
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

void CheckMayReplace(const std::string& name, const struct stat& file) {
  if (!S_ISREG(file.st_mode)) FailOnNonRegularFile(name, file.st_mode);
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EROFS) FailOnFile(name, EROFS);
    throw PlatformFailure("Permission denied: " + name + " (the file is read-only)");
  }
  struct stat dir = DirectoryInfo(DirectoryOf(name), name);
  if (IsSharedDirectory(dir) && file.st_uid != ::geteuid() && file.st_uid != dir.st_uid) {
    throw PlatformFailure("Permission denied: " + name +
                          " (another user's file in a shared directory)");
  }
  if (LockedByOrbeck(name)) {
    throw PlatformFailure("Permission denied: " + name + " (a book open in ORBECK)");
  }
}

// The path is walked one component at a time, as the kernel walks it, so that the link rule
// is applied to every link on the way (a linked directory too), not only to the last one.
// Returns the path reached (links replaced by what they name); finalLink is set to the link
// the last component came from, if any. A missing last component is returned as it is, to be
// created, except at the end of a link.
std::string WalkLinks(const std::string& name, std::string& finalLink) {
  std::deque<std::string> parts;
  PrependComponents(name, parts);
  std::string path = !name.empty() && name.front() == '/' ? "/" : "";
  int links = 0;
  while (!parts.empty()) {
    const std::string next = Join(path, parts.front());
    parts.pop_front();
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      if (errno != ENOENT) FailOnFile(next, errno);
      // A new file, except at the end of a link: a link to nowhere is refused.
      if (!finalLink.empty()) FailOnFile(finalLink, ENOENT);
      if (!parts.empty()) FailOnFile(name, ENOENT);
      path = next;
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      path = next;
      continue;
    }
    if (++links > kMaxLinks) FailOnFile(name, ELOOP);
    if (!MayFollow(info, DirectoryInfo(path.empty() ? "." : path, next))) {
      throw PlatformFailure("Permission denied: " + next +
                            " (another user's link in a shared directory)");
    }
    if (parts.empty()) finalLink = next;
    const std::string text = LinkText(next);
    PrependComponents(text, parts);
    if (!text.empty() && text.front() == '/') {
      path = "/";
    } else if (path.empty()) {
      path = ".";
    }
  }
  return path;
}

}  // namespace

std::string ResolveReplaceTarget(const std::string& name) {
  if (!name.empty() && name.back() == '/') FailOnFile(name, EISDIR);
  std::string finalLink;
  const std::string path = WalkLinks(name, finalLink);
  if (HasBookExtension(path)) {
    throw PlatformFailure("Permission denied: " + path + " (the name of an address book)");
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) CheckMayReplace(path, info);
  return path;
}

std::string ResolveFolderTarget(const std::string& name) {
  if (name.empty()) FailOnFile(name, ENOENT);
  std::string finalLink;
  const std::string path = WalkLinks(name, finalLink);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return path;  // to be made
  if (!S_ISDIR(info.st_mode)) FailOnFile(name, ENOTDIR);
  struct stat dir = DirectoryInfo(DirectoryOf(path), name);
  if (IsSharedDirectory(dir) && info.st_uid != ::geteuid() && info.st_uid != dir.st_uid) {
    throw PlatformFailure("Permission denied: " + name +
                          " (another user's folder in a shared directory)");
  }
  return path;
}

}  // namespace orbeck
