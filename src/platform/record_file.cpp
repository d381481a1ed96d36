/*
 * Reads and writes 256-byte records at computed offsets, and builds a whole new file beside an
 * existing one to rename over it. RecordFile passes explicit offsets to pread and pwrite, so its
 * reads and writes share no file position, whereas ReplacementFile appends at the end of its
 * temporary file and gathers small pieces in pending_ until there are enough or Commit runs. Both
 * write through WriteAll. A ReplacementFile must be locked and filled before Commit, which moves
 * its descriptor out to the caller.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/failure.h"
#include "platform/file_failure.h"

namespace orbeck {
namespace {

// Call this straight after the failing call, since a later library call may change errno.
[[noreturn]] void FailFromErrno() {
  switch (errno) {
    case ENOSPC:
    case EDQUOT:
      throw PlatformFailure("Disk full");
    case ENOENT:
      throw PlatformFailure("File not found");
    case EACCES:
    case EPERM:
    case EROFS:
      throw PlatformFailure("Permission denied");
    case EISDIR:
      throw PlatformFailure("Path/File access error");
    default:
      throw PlatformFailure(std::strerror(errno));
  }
}

// Without this check, number 0 would become offset -256.
void CheckNumber(long number) {
  if (number < 1) throw PlatformFailure("Bad record number");
}

// Writes all of bytes at offset, retrying short writes.
void WriteAll(int fd, const char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0) {
      // An interrupted call wrote nothing, so the same range is tried again.
      if (errno == EINTR) continue;
      FailFromErrno();
    }
    // If 100 of 256 bytes at offset 512 are written, the next pass writes 156 bytes at 612.
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

}  // namespace

RecordFile RecordFile::Open(const std::string& name, bool create) {
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd < 0) FailOnFile(name, errno);
  struct stat info {};
  // The descriptor has no owner yet, so it is closed by hand before the failure is raised.
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    FailOnNonRegularFile(name, info.st_mode);
  }
  return RecordFile(UniqueFd(fd));
}

bool RecordFile::IsSameFileAs(const std::string& name) const {
  struct stat mine {};
  struct stat other {};
  // Device and inode together identify a file, whatever path led to it. A name that cannot be
  // looked up counts as a different file.
  return ::fstat(fd_.get(), &mine) == 0 && ::stat(name.c_str(), &other) == 0 &&
         mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

// LOCK_NB makes a held lock return at once instead of waiting. Other flock errors also come back
// as false.
bool RecordFile::TryLock() { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; }

std::int64_t RecordFile::Length() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) FailFromErrno();
  return info.st_size;
}

void RecordFile::Read(long number, RecordBytes out) const { ReadBlock(number, out); }

void RecordFile::ReadBlock(long first, std::span<char> out) const {
  CheckNumber(first);
  // The cast comes first so that the product is computed as off_t; record 3 starts at 2 x 256 =
  // 512.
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
  // In a file of 300 bytes, record 2 yields 44 bytes and the other 212 are zeroed here, so no old
  // content of out survives.
  std::memset(out.data() + done, 0, out.size() - done);
}

void RecordFile::Write(long number, ConstRecordBytes bytes) {
  CheckNumber(number);
  WriteAll(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(number - 1) * kRecordSize);
}

void RecordFile::WriteRecords(long number, std::string_view bytes) {
  CheckNumber(number);
  // Refused before anything is written, so a partial record cannot reach the file.
  if (bytes.size() % kRecordSize != 0) throw PlatformFailure("Bad record length");
  WriteAll(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(number - 1) * kRecordSize);
}

void RecordFile::Flush() {
  // EINVAL means the descriptor does not support syncing, which is accepted; a closed file is
  // skipped.
  if (fd_ && ::fdatasync(fd_.get()) != 0 && errno != EINVAL) FailFromErrno();
}

ReplacementFile::ReplacementFile(const std::string& target) {
  // Follow a symbolic link so that the link stays and the file it names is replaced.
  char resolved[PATH_MAX];
  // realpath fails when the target does not exist yet, and the name is then used as given.
  target_ = ::realpath(target.c_str(), resolved) != nullptr ? std::string(resolved) : target;
  auto slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  // The temporary file shares the target's directory because rename cannot cross file systems.
  tempName_ = dir + ".orbeck-XXXXXX";
  // mkostemp replaces the X's inside tempName_, which later serves rename and unlink.
  int fd = ::mkostemp(tempName_.data(), O_CLOEXEC);
  if (fd < 0) FailOnFile(target_, errno);
  fd_ = UniqueFd(fd);
  struct stat info {};
  mode_t mode = 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }();
  // An existing target's mode replaces the default, which is 0666 less the umask: 022 gives 0644.
  if (::stat(target_.c_str(), &info) == 0) mode = info.st_mode & 07777;
  ::fchmod(fd, mode);
}

ReplacementFile::~ReplacementFile() {
  // A descriptor still held here means that Commit did not hand it over.
  if (fd_) {
    fd_.reset();
    ::unlink(tempName_.c_str());
  }
}

bool ReplacementFile::TryLock() { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; }

void ReplacementFile::Write(std::string_view bytes) {
  // Gathered into large writes: a whole book is written record by record. A piece that is
  // large by itself goes out as it is, without a copy.
  constexpr std::size_t kWriteSize = 1 << 16;
  // Only with nothing pending may a large piece go straight out; otherwise it would land ahead of
  // earlier bytes.
  if (pending_.empty() && bytes.size() >= kWriteSize) {
    WriteAll(fd_.get(), bytes.data(), bytes.size(), ::lseek(fd_.get(), 0, SEEK_END));
    return;
  }
  pending_.append(bytes);
  if (pending_.size() >= kWriteSize) {
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    WriteAll(fd_.get(), pending_.data(), pending_.size(), end);
    pending_.clear();
  }
}

UniqueFd ReplacementFile::Commit() {
  off_t end = ::lseek(fd_.get(), 0, SEEK_END);
  WriteAll(fd_.get(), pending_.data(), pending_.size(), end);
  pending_.clear();
  // The data must be on disk before the name points at it, or a crash could leave an empty book.
  if (::fsync(fd_.get()) != 0) FailFromErrno();
  // If the rename fails, fd_ is still held, so the destructor removes the temporary file.
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) FailOnFile(target_, errno);
  auto slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so a directory that cannot be opened is not reported as a
  // failure.
  if (dirFd >= 0) {
    ::fsync(dirFd);  // makes the rename itself durable
    ::close(dirFd);
  }
  ::lseek(fd_.get(), 0, SEEK_SET);
  return std::move(fd_);
}

}  // namespace orbeck
