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
#include "platform/file_system.h"
#include "platform/posix_io.h"

namespace orbeck {
namespace {

[[noreturn]] void FailFromErrno() { FailWithError(errno); }

void CheckNumber(long number) {
  if (number < 1) throw PlatformFailure("Bad record number");
}

// Writes all of bytes at offset, retrying short writes.
void WriteAtOrFail(int fd, const char* bytes, std::size_t size, off_t offset) {
  if (int error = WriteAllAt(fd, std::string_view(bytes, size), offset)) FailWithError(error);
}

}  // namespace

RecordFile RecordFile::Open(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) FailFromErrno();
  struct stat info {};
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw PlatformFailure("Path/File access error");
  }
  return RecordFile(UniqueFd(fd));
}

bool RecordFile::IsSameFileAs(const std::string& name) const {
  struct stat mine {};
  struct stat other {};
  return ::fstat(fd_.get(), &mine) == 0 && ::stat(name.c_str(), &other) == 0 &&
         mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool RecordFile::TryLock() { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; }

std::int64_t RecordFile::Length() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) FailFromErrno();
  return info.st_size;
}

void RecordFile::Read(long number, RecordBytes out) const {
  CheckNumber(number);
  std::memset(out.data(), 0, out.size());
  off_t offset = static_cast<off_t>(number - 1) * kRecordSize;
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done,
                        offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailFromErrno();
    }
    if (n == 0) break;  // past the end: the rest stays zero
    done += static_cast<std::size_t>(n);
  }
}

void RecordFile::Write(long number, ConstRecordBytes bytes) {
  CheckNumber(number);
  WriteAtOrFail(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(number - 1) * kRecordSize);
}

void RecordFile::Flush() {
  if (fd_ && ::fdatasync(fd_.get()) != 0 && errno != EINVAL) FailFromErrno();
}

ReplacementFile::ReplacementFile(const std::string& target) {
  // Follow a symbolic link so that the link stays and the file it names is replaced.
  char resolved[PATH_MAX];
  target_ = ::realpath(target.c_str(), resolved) != nullptr ? std::string(resolved) : target;
  tempName_ = DirectoryOf(target_) + ".orbeck-XXXXXX";
  int fd = ::mkostemp(tempName_.data(), O_CLOEXEC);
  if (fd < 0) FailFromErrno();
  fd_ = UniqueFd(fd);
  struct stat info {};
  mode_t mode = 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }();
  if (::stat(target_.c_str(), &info) == 0) mode = info.st_mode & 07777;
  ::fchmod(fd, mode);
}

ReplacementFile::~ReplacementFile() {
  if (fd_) {
    fd_.reset();
    ::unlink(tempName_.c_str());
  }
}

bool ReplacementFile::TryLock() { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; }

void ReplacementFile::Write(std::string_view bytes) {
  // Gathered into large writes: a whole book is written record by record.
  pending_.append(bytes);
  if (pending_.size() >= (1 << 16)) {
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    WriteAtOrFail(fd_.get(), pending_.data(), pending_.size(), end);
    pending_.clear();
  }
}

UniqueFd ReplacementFile::Commit() {
  off_t end = ::lseek(fd_.get(), 0, SEEK_END);
  WriteAtOrFail(fd_.get(), pending_.data(), pending_.size(), end);
  pending_.clear();
  // The data must be on disk before the name points at it, or a crash could leave an empty book.
  if (::fsync(fd_.get()) != 0) FailFromErrno();
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) FailFromErrno();
  int dirFd = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);  // makes the rename itself durable
    ::close(dirFd);
  }
  ::lseek(fd_.get(), 0, SEEK_SET);
  return std::move(fd_);
}

}  // namespace orbeck
