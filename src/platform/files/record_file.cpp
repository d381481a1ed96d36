#include "platform/files/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"
#include "platform/files/file_system.h"
#include "platform/files/posix_io.h"
#include "platform/files/file_failure.h"
#include "platform/files/termination_signals.h"

namespace orbeck {
namespace {

[[noreturn]] void FailFromErrno() { FailWithError(errno); }

void CheckNumber(long number) {
  if (number < 1) throw PlatformFailure("Bad record number");
}

// Writes all of bytes at the file position, retrying short writes.
void WriteOrFail(int fd, std::string_view bytes) {
  if (int error = WriteAll(fd, bytes)) FailWithError(error);
}

// Follows a symbolic link, so that the link stays and the file it names is replaced.
std::string ResolvedTarget(const std::string& target) {
  char resolved[PATH_MAX];
  return ::realpath(target.c_str(), resolved) != nullptr ? std::string(resolved) : target;
}

// The temporary file of a rewrite is hidden beside its target and named after it:
// "dir/.BOOK.ORK.orbeck-" and six characters.
std::string ReplacementPrefix(const std::string& resolvedTarget) {
  const std::string dir = DirectoryOf(resolvedTarget);
  return (dir == "/" ? "" : dir) + "/." + resolvedTarget.substr(resolvedTarget.rfind('/') + 1) +
         ".orbeck-";
}

// A write lock on the whole file, however long it grows (l_start 0, l_len 0).
struct flock WholeFileLock() {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return whole;
}

// Who holds the flock this process could not take: an ORBECK holds the fcntl lock beside it,
// another program (the flock tool, a script) the flock alone. An ORBECK caught between taking
// the one and the other is taken for another program.
LockResult HolderOfFlock(int fd) {
  struct flock whole = WholeFileLock();
  if (::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type == F_UNLCK) {
    return LockResult::heldByOtherProgram;
  }
  return LockResult::heldByOrbeck;
}

// Both kinds of lock: flock, which every ORBECK takes, and an open-file-description lock,
// which programs that lock with fcntl or lockf see.
LockResult LockFile(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return HolderOfFlock(fd);
  struct flock whole = WholeFileLock();
  // A file system without these locks (EINVAL, ENOLCK) is left with flock alone.
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) {
    ::flock(fd, LOCK_UN);
    return LockResult::heldByOtherProgram;
  }
  return LockResult::locked;
}

// True when path still names the file open on fd.
bool StillNamed(int fd, const std::string& path) {
  struct stat mine {};
  struct stat named {};
  return ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

// A replacement takes its target's owner and group along with its mode: a book shared through
// its group stays shared. When this process may not give them, the target is not replaced.
void KeepOwner(int fd, const struct stat& target, const std::string& name) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) FailFromErrno();
  if (mine.st_uid == target.st_uid && mine.st_gid == target.st_gid) return;
  if (::fchown(fd, target.st_uid, target.st_gid) != 0) {
    throw PlatformFailure("Cannot keep owner/group of " + name.substr(name.rfind('/') + 1));
  }
}

}  // namespace

RecordFile RecordFile::Open(const std::string& name, bool create, bool* created) {
  if (created != nullptr) *created = false;
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // The new name must survive a crash as its records will: the directory goes to disk too.
    if (fd >= 0) {
      SyncDirectoryOf(name);
      if (created != nullptr) *created = true;
    }
    // Made by someone else at the same moment: open theirs.
    if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) FailOnFile(name, errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    FailOnNonRegularFile(name, info.st_mode);
  }
  return RecordFile(UniqueFd(fd));
}

bool RecordFile::IsSameFileAs(const std::string& name) const {
  struct stat mine {};
  struct stat other {};
  return ::fstat(fd_.get(), &mine) == 0 && ::stat(name.c_str(), &other) == 0 &&
         mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

LockResult RecordFile::Lock() { return LockFile(fd_.get()); }

bool RecordFile::RemoveIfEmpty(const std::string& name) {
  if (!fd_ || !IsSameFileAs(name) || Length() != 0 || ::unlink(name.c_str()) != 0) return false;
  fd_.reset();
  SyncDirectoryOf(name);
  return true;
}

std::int64_t RecordFile::Length() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) FailFromErrno();
  return info.st_size;
}

void RecordFile::Read(long number, RecordBytes out) const { ReadBlock(number, out); }

void RecordFile::ReadBlock(long first, std::span<char> out) const {
  CheckNumber(first);
  off_t offset = static_cast<off_t>(first - 1) * kRecordSize;
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done,
                        offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailFromErrno();
    }
    if (n == 0) break;  // past the end
    done += static_cast<std::size_t>(n);
  }
  std::memset(out.data() + done, 0, out.size() - done);
}

void RecordFile::Write(long number, ConstRecordBytes bytes) {
  WriteRecords(number, std::string_view(bytes.data(), bytes.size()));
}

void RecordFile::WriteRecords(long number, std::string_view bytes) {
  CheckNumber(number);
  if (bytes.size() % kRecordSize != 0) throw PlatformFailure("Bad record length");
  const off_t offset = static_cast<off_t>(number - 1) * kRecordSize;
  if (int error = WriteAllAt(fd_.get(), bytes, offset)) {
    // A record the file could take only in part (a full disk, a file-size limit) is cut off
    // again, so that the file still ends where a record ends.
    struct stat info {};
    if (::fstat(fd_.get(), &info) == 0 && info.st_size > offset &&
        info.st_size < offset + static_cast<off_t>(bytes.size())) {
      ::ftruncate(fd_.get(), offset + (info.st_size - offset) / kRecordSize * kRecordSize);
    }
    FailWithError(error);
  }
}

void RecordFile::Flush() {
  if (fd_ && ::fdatasync(fd_.get()) != 0 && errno != EINVAL) FailFromErrno();
}

ReplacementFile::ReplacementFile(const std::string& target)
    : target_(ResolvedTarget(target)) {
  // What killed earlier replacements of the same target left (an export's file has no lock
  // of its own to clean them at, as a book does when it is opened).
  RemoveLeftoverReplacements(target_);
  // Locked from the start, so that a start of ORBECK on the same book, which removes what
  // killed rewrites left behind, leaves this one alone.
  for (;;) {
    tempName_ = ReplacementPrefix(target_) + "XXXXXX";
    int fd = ::mkostemp(tempName_.data(), O_CLOEXEC);
    if (fd < 0) FailOnFile(target_, errno);
    fd_ = UniqueFd(fd);
    // Between mkostemp and the lock another ORBECK may have taken the file for a leftover.
    if (LockFile(fd) == LockResult::locked && StillNamed(fd, tempName_)) break;
  }
  RemoveOnTermination(tempName_.c_str());
  try {
    struct stat info {};
    mode_t mode = NewFilePermissions();
    if (::stat(target_.c_str(), &info) == 0) {
      KeepOwner(fd_.get(), info, target_);
      mode = info.st_mode & 07777;
    }
    ::fchmod(fd_.get(), mode);
  } catch (...) {
    fd_.reset();
    ::unlink(tempName_.c_str());
    RemoveOnTermination(nullptr);
    throw;
  }
}

ReplacementFile::~ReplacementFile() {
  if (fd_) {
    fd_.reset();
    ::unlink(tempName_.c_str());
    RemoveOnTermination(nullptr);
  }
}

bool ReplacementFile::TryLock() { return LockFile(fd_.get()) == LockResult::locked; }

void ReplacementFile::Write(std::string_view bytes) {
  // Gathered into large writes: a whole book is written record by record. A piece that is
  // large by itself goes out as it is, without a copy.
  constexpr std::size_t kWriteSize = 1 << 16;
  if (pending_.empty() && bytes.size() >= kWriteSize) {
    WriteOrFail(fd_.get(), bytes);
    return;
  }
  pending_.append(bytes);
  if (pending_.size() >= kWriteSize) {
    WriteOrFail(fd_.get(), pending_);
    pending_.clear();
  }
}

UniqueFd ReplacementFile::Commit() {
  WriteOrFail(fd_.get(), pending_);
  pending_.clear();
  // The data must be on disk before the name points at it, or a crash could leave an empty book.
  if (::fsync(fd_.get()) != 0) FailFromErrno();
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) FailOnFile(target_, errno);
  // Only now: a signal before the rename must still remove the file, one after it finds none.
  RemoveOnTermination(nullptr);
  SyncDirectoryOf(target_);  // makes the rename itself durable
  ::lseek(fd_.get(), 0, SEEK_SET);
  return std::move(fd_);
}

void RemoveLeftoverReplacements(const std::string& target) {
  const std::string prefix = ReplacementPrefix(ResolvedTarget(target));
  const std::string dir = prefix.substr(0, prefix.rfind('/') + 1);
  const std::string namePrefix = prefix.substr(dir.size());
  DIR* entries = ::opendir(dir.c_str());
  if (entries == nullptr) return;
  while (dirent* entry = ::readdir(entries)) {
    std::string_view name(entry->d_name);
    // mkostemp puts six characters after the prefix.
    if (name.size() != namePrefix.size() + 6 || !name.starts_with(namePrefix)) continue;
    const std::string path = dir + std::string(name);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A locked one belongs to a rewrite under way.
    if (LockFile(fd.get()) != LockResult::locked || !StillNamed(fd.get(), path)) continue;
    ::unlink(path.c_str());
  }
  ::closedir(entries);
}

}  // namespace orbeck
