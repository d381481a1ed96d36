#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/unique_fd.h"

namespace orbeck {

inline constexpr int kRecordSize = 256;
using RecordBytes = std::span<char, kRecordSize>;
using ConstRecordBytes = std::span<const char, kRecordSize>;

enum class LockResult { locked, heldByOrbeck, heldByOtherProgram };

// A file of 256-byte records addressed by number from 1: record n lies at (n - 1) x 256.
// Bytes past the end read as zeros; writing past the end extends the file. A number below 1
// is the failure "Bad record number".
class RecordFile {
 public:
  RecordFile() = default;
  explicit RecordFile(UniqueFd fd) : fd_(std::move(fd)) {}

  // Opens the named file for reading and writing; a missing one is created empty (and its
  // directory synced, so that the new name is on disk; *created, when given, is set to whether
  // it was), or with create false is the failure "File not found".
  static RecordFile Open(const std::string& name, bool create = true, bool* created = nullptr);

  // Takes the exclusive advisory locks that mark the book as open in an ORBECK: flock, and an
  // fcntl open-file-description lock on the whole file that programs using fcntl or lockf see.
  LockResult Lock();
  bool TryLock() { return Lock() == LockResult::locked; }

  bool isOpen() const { return static_cast<bool>(fd_); }
  // True when name is this very file (under any name or link).
  bool IsSameFileAs(const std::string& name) const;
  std::int64_t Length() const;
  void Read(long number, RecordBytes out) const;
  // Reads the records from number first on into out (a whole number of records) in as few
  // calls as the system allows; bytes past the end read as zeros.
  void ReadBlock(long first, std::span<char> out) const;
  void Write(long number, ConstRecordBytes bytes);
  // Writes whole records from number on in one go; bytes holds a multiple of 256. A record that
  // fails part way is cut off again: the file keeps ending on a record boundary.
  void WriteRecords(long number, std::string_view bytes);
  // Puts what was written on the disk itself, not only in the system's cache.
  void Flush();
  void Close() { fd_.reset(); }
  // Removes name and closes the file when name is this very file and it holds no byte; false,
  // with nothing done, otherwise. The directory is synced, so the name stays gone after a crash.
  bool RemoveIfEmpty(const std::string& name);

 private:
  UniqueFd fd_;
};

// A whole new file written beside a target and renamed over it, so that after a crash the
// target is either the old file or the new one, never a mix. The new file is hidden and named
// after its target (".BOOK.ORK.orbeck-XXXXXX") and locked as RecordFile::Lock does from its
// creation. It gets the target's permission bits, owner and group; when the owner or group
// cannot be given, construction fails and nothing is left. A symbolic link is followed and the
// file it names is replaced; a hard link to the old file keeps the old contents. Destroying an
// uncommitted replacement removes the temporary file and leaves the target alone, and so does a
// verb ended by a signal (RemoveOnTermination). Creating one first removes what killed
// replacements of the same target left.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // True when the new file holds its locks (it does from its creation).
  bool TryLock();
  void Write(std::string_view bytes);
  // Flushes the new file to disk, renames it over the target and returns it, still open.
  UniqueFd Commit();

 private:
  std::string target_;
  std::string tempName_;
  UniqueFd fd_;
  std::string pending_;
};

// Removes the temporary files that killed replacements of target left beside it: those named
// after target that no running ORBECK holds locked. Safe at any time: a replacement under way
// holds its file locked from its creation, so it is left alone.
void RemoveLeftoverReplacements(const std::string& target);

}  // namespace orbeck
