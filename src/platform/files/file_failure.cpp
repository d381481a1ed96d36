/*
 * Turns errno values of file operations into PlatformFailure messages. FailOnFile joins the
 * general wording of ErrorMessage with the name and a reason. For a missing file or denied
 * permission, that reason comes from looking at the file system again after the failure, so it
 * describes the state at that later moment.
 */
#include "platform/files/file_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/failure.h"
#include "platform/files/file_system.h"

namespace orbeck {
namespace {

std::string WhatItIs(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// lstat does not follow a final link, so a link that leads nowhere still exists here.
bool Exists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

// Why name cannot be found: the link it is leads nowhere, or a directory is missing.
std::string WhyNotFound(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char target[PATH_MAX];
    // readlink adds no terminating zero; the string is bounded by the count it returns.
    ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
    std::string shown = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
    return "a link to " + shown + ", which does not exist";
  }
  std::string dir = DirectoryOf(name);
  if (!Exists(dir)) return "no directory " + dir;
  return "no such file";
}

std::string WhyDenied(const std::string& name) {
  std::string dir = DirectoryOf(name);
  // The directory is named when the file is absent, since creating it needs write permission
  // there, or when the directory is not writable. AT_EACCESS checks with the effective user and
  // group, as opening a file does.
  if (!Exists(name) || ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0) {
    return "no permission to write in " + (dir == "." ? std::string("this directory") : dir);
  }
  return "no permission on the file";
}

}  // namespace

std::string ErrorMessage(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
    case ENXIO:
      return "Path/File access error";
    default:
      return std::strerror(error);
  }
}

void FailWithError(int error) { throw PlatformFailure(ErrorMessage(error)); }

void FailOnFile(const std::string& name, int error) {
  std::string why;
  switch (error) {
    case ENOENT:
      why = WhyNotFound(name);
      break;
    case EACCES:
    case EPERM:
      why = WhyDenied(name);
      break;
    case EROFS:
      why = "a read-only file system";
      break;
    case EISDIR:
      why = "a directory";
      break;
    case ENOTDIR:
      why = "a part of it is not a directory";
      break;
    case ELOOP:
      why = "too many links";
      break;
    case ENXIO:
      why = "a device that is not there";
      break;
    case ENOSPC:
    case EDQUOT:
      // Never returns, so no break is needed before the end of the switch.
      FailWithError(error);  // the disk, not the file
  }
  // An errno without a case above leaves why empty, and the message ends after the name, without
  // parentheses.
  throw PlatformFailure(ErrorMessage(error) + ": " + name + (why.empty() ? "" : " (" + why + ")"));
}

// Takes the file's mode instead of an errno: a FIFO named P gives "Path/File access error: P (a
// FIFO)".
void FailOnNonRegularFile(const std::string& name, unsigned mode) {
  throw PlatformFailure("Path/File access error: " + name + " (" +
                        WhatItIs(static_cast<mode_t>(mode)) + ")");
}

}  // namespace orbeck
