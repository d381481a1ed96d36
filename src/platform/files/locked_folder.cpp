#include "platform/files/locked_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/failure.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_system.h"
#include "platform/files/posix_io.h"
#include "platform/files/replace_target.h"
#include "platform/files/termination_signals.h"

namespace orbeck {
namespace {

constexpr std::string_view kTempMark = ".orbeck-";
constexpr std::size_t kTempSuffix = 6;  // characters after the mark, as mkostemp makes them
constexpr std::string_view kTempCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Whether name is a temporary file as FolderBatch and ReplacementFile name them.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < 1 + kTempMark.size() + kTempSuffix || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kTempSuffix);
  return name.substr(name.size() - kTempSuffix - kTempMark.size(), kTempMark.size()) ==
             kTempMark &&
         suffix.find_first_not_of(kTempCharacters) == std::string_view::npos;
}

std::string FolderShown(const std::string& path) {
  return path.ends_with('/') ? path : path + "/";
}

// The failure of a folder that cannot be opened: "Permission denied: cards/ (no permission to
// read the folder)" and the like.
[[noreturn]] void FailOnFolder(const std::string& path, const std::string& resolved, int error) {
  if (error == EACCES || error == EPERM) {
    const bool mayRead = ::faccessat(AT_FDCWD, resolved.c_str(), R_OK, AT_EACCESS) == 0;
    throw PlatformFailure("Permission denied: " + FolderShown(path) +
                          (mayRead ? " (no permission to enter the folder)"
                                   : " (no permission to read the folder)"));
  }
  FailOnFile(path, error);
}

// Makes the folder at resolved and puts its name on disk; one made meanwhile is taken.
void MakeFolder(const std::string& path, const std::string& resolved) {
  if (::mkdir(resolved.c_str(), 0777) == 0) {
    SyncDirectoryOf(resolved);
  } else if (errno != EEXIST) {
    FailOnFile(path, errno);
  }
}

// A failure on a file of the folder: its path, and what was refused.
[[noreturn]] void FailOnFileIn(const LockedFolder& folder, const std::string& name, int error,
                               std::string_view refused) {
  throw PlatformFailure(ErrorMessage(error) + ": " + folder.PathOf(name) + " (" +
                        std::string(refused) + ")");
}

}  // namespace

LockedFolder LockedFolder::Open(const std::string& path, Use use) {
  const std::string resolved = ResolveFolderTarget(path);
  if (use == Use::write) MakeFolder(path, resolved);
  // No link followed at the end: what was checked is what is opened.
  UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) FailOnFolder(path, resolved, errno);
  constexpr int kLockFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const std::string lockName(kFolderLockName);
  UniqueFd lock(::openat(fd.get(), lockName.c_str(), O_RDWR | O_CREAT | kLockFlags, 0666));
  if (!lock && (errno == EACCES || errno == EROFS)) {
    lock = UniqueFd(::openat(fd.get(), lockName.c_str(), O_RDONLY | kLockFlags));
    if (!lock && use == Use::write) {
      throw PlatformFailure("Permission denied: " + FolderShown(path) +
                            " (no permission to write in the folder)");
    }
  }
  if (!lock && use == Use::write) FailOnFile(FolderShown(path) + lockName, errno);
  if (lock) {
    struct stat info {};
    if (::fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      throw PlatformFailure("Path/File access error: " + FolderShown(path) + lockName +
                            " (the folder's lock file is not a regular file)");
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) FailOnFile(FolderShown(path) + lockName, errno);
      throw PlatformFailure("Folder in use: " + FolderShown(path) +
                            " (another ORBECK exports to it, imports from it or syncs it)");
    }
  }
  LockedFolder folder(path, std::move(fd), std::move(lock));
  folder.ReadNames();
  if (folder.lock_) folder.RemoveLeftovers();
  return folder;
}

std::string LockedFolder::PathOf(std::string_view name) const {
  return FolderShown(path_) + std::string(name);
}

void LockedFolder::ReadNames() {
  // A descriptor of its own for the listing, so that the folder's stays at its start.
  UniqueFd listing(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listing ? ::fdopendir(listing.get()) : nullptr;
  if (entries == nullptr) FailOnFolder(path_, path_, errno);
  listing.release();  // closedir closes it
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(entries)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != ".." && name != kFolderLockName) names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(entries);
  if (error != 0) FailOnFolder(path_, path_, error);
  std::sort(names.begin(), names.end());
  names_ = std::move(names);
}

LockedFolder::ReadOutcome LockedFolder::Read(const std::string& name, std::string& bytes) const {
  bytes.clear();
  return ReadAppending(name, bytes);
}

LockedFolder::ReadOutcome LockedFolder::ReadAppending(const std::string& name,
                                                      std::string& bytes) const {
  const std::size_t start = bytes.size();
  UniqueFd file(::openat(fd_.get(), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT) return ReadOutcome::missing;
    if (errno == ELOOP || errno == ENXIO) return ReadOutcome::notFile;
    FailOnFileIn(*this, name, errno, "cannot open it to read");
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) FailOnFileIn(*this, name, errno, "cannot read it");
  if (!S_ISREG(info.st_mode)) return ReadOutcome::notFile;
  // A byte more than its size, to see a file grown since the fstat and read on. A read of a
  // regular file that gives less than it was asked for has met the file's end.
  bytes.resize(start + static_cast<std::size_t>(info.st_size) + 1);
  std::size_t got = start;
  for (;;) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      bytes.resize(start);
      FailOnFileIn(*this, name, error, "cannot read it");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got < bytes.size()) break;
    bytes.resize(start + (bytes.size() - start) * 2);
  }
  bytes.resize(got);
  return ReadOutcome::read;
}

void LockedFolder::RemoveLeftovers() {
  std::erase_if(names_, [this](const std::string& name) {
    if (!IsTemporaryName(name)) return false;
    UniqueFd file(::openat(fd_.get(), name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // A ReplacementFile (a book's rewrite, a file export) holds its file locked while it works.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) return false;
    return ::unlinkat(fd_.get(), name.c_str(), 0) == 0;
  });
}

FolderBatch::FolderBatch(const LockedFolder& folder)
    : folder_(folder),
      newMode_(NewFilePermissions()),
      random_(static_cast<std::uint_fast32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid())) {}

FolderBatch::~FolderBatch() { Discard(); }

void FolderBatch::Discard() {
  for (Pending& file : pending_) {
    ::unlinkat(folder_.fd(), file.temp.c_str(), 0);
  }
  pending_.clear();
  removals_.clear();
  ClearFolderRemovalsOnTermination();
}

// Durability: the batch is put on disk by one syncfs on the folder's file system before any
// rename. fdatasync of each file was measured at 2 times (each started with sync_file_range
// first) to 8 times (waited for as it went) the cost of one syncfs for a book's 32,767 cards:
// each fdatasync of a new file commits the journal or flushes the disk's cache once, where
// syncfs does it once for the batch. The price: syncfs reports a failed write-back only for
// the file system as a whole (since Linux 5.8; before, not at all), so such a failure names
// the folder, not the card, and it also writes back what other programs left pending on the
// same file system. A full disk or a failed write is still met at each file's write, naming it.
// A batch of a few files (a sync's status, its journal, the cards of a few changes) is put on
// disk by an fdatasync of each instead, which names the file that failed and waits for nothing
// else on the file system: its cost is of the order of one syncfs, and the run makes several.
constexpr std::size_t kFewFiles = 4;

void FolderBatch::Close(UniqueFd& fd, const std::string& name) {
  if (fd && ::close(fd.release()) != 0) FailOnFileIn(folder_, name, errno, "not written");
}

void FolderBatch::Write(const std::string& name, std::string_view bytes) {
  std::string temp = "." + name + std::string(kTempMark) + std::string(kTempSuffix, 'X');
  UniqueFd fd;
  int error = 0;
  for (;;) {
    std::uniform_int_distribution<std::size_t> pick(0, kTempCharacters.size() - 1);
    for (std::size_t i = temp.size() - kTempSuffix; i < temp.size(); ++i) {
      temp[i] = kTempCharacters[pick(random_)];
    }
    const EndingSignalsHeld held;  // until the new file is named to the handler
    fd = UniqueFd(::openat(folder_.fd(), temp.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      RemoveInFolderOnTermination(folder_.fd(), temp);
      break;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  if (!fd) FailOnFileIn(folder_, name, error, "cannot make its new file");
  pending_.push_back({name, std::move(temp), {}});
  // The mode of the regular file it replaces; a link under the name is not followed.
  struct stat old {};
  unsigned mode = newMode_;
  if (::fstatat(folder_.fd(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  }
  error = ::fchmod(fd.get(), mode) != 0 ? errno : WriteAll(fd.get(), bytes);
  if (error != 0) FailOnFileIn(folder_, name, error, "not written");
  if (pending_.size() <= kFewFiles) {
    pending_.back().fd = std::move(fd);
    return;
  }
  Close(fd, name);
  if (pending_.size() == kFewFiles + 1) {  // a batch of many: syncfs puts it on disk
    for (Pending& file : pending_) Close(file.fd, file.name);
  }
}

void FolderBatch::Remove(const std::string& name) { removals_.push_back(name); }

void FolderBatch::Commit() {
  if (pending_.size() <= kFewFiles) {
    for (Pending& file : pending_) {
      if (::fdatasync(file.fd.get()) != 0) {
        FailOnFileIn(folder_, file.name, errno,
                     "its new file could not be put on disk; none was put in place");
      }
      Close(file.fd, file.name);
    }
  } else if (::syncfs(folder_.fd()) != 0) {
    throw PlatformFailure(ErrorMessage(errno) + ": " + folder_.PathOf("") +
                          " (its new files could not be put on disk; none was put in place)");
  }
  bool changed = false;
  while (!pending_.empty()) {
    // From the last, so that a failed rename leaves the rest in pending_ for Discard.
    Pending& file = pending_.back();
    if (::renameat(folder_.fd(), file.temp.c_str(), folder_.fd(), file.name.c_str()) != 0) {
      FailOnFileIn(folder_, file.name, errno, "its new file could not replace it");
    }
    changed = true;
    pending_.pop_back();
  }
  ClearFolderRemovalsOnTermination();
  for (const std::string& name : removals_) {
    if (::unlinkat(folder_.fd(), name.c_str(), 0) == 0) {
      changed = true;
    } else if (errno != ENOENT) {
      FailOnFileIn(folder_, name, errno, "it could not be removed");
    }
  }
  removals_.clear();
  if (changed && ::fsync(folder_.fd()) != 0 && errno != EINVAL) {
    FailOnFile(folder_.path(), errno);
  }
}

}  // namespace orbeck
