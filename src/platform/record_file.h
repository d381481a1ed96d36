#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace orbeck {

inline constexpr int kRecordSize = 256;
using RecordBytes = std::span<char, kRecordSize>;
using ConstRecordBytes = std::span<const char, kRecordSize>;

// A file of 256-byte records addressed by number from 1: record n lies at (n - 1) x 256.
// Bytes past the end read as zeros; writing past the end extends the file. A number below 1
// is the failure "Bad record number".
class RecordFile {
 public:
  RecordFile() = default;
  explicit RecordFile(UniqueFd fd) : fd_(std::move(fd)) {}

  // Opens the named file for reading and writing; a missing one is created empty, or with
  // create false is the failure "File not found".
  static RecordFile Open(const std::string& name, bool create = true);

  // Takes the exclusive advisory lock that marks the book as open in an ORBECK; false when
  // another process holds it.
  bool TryLock();

  bool isOpen() const { return static_cast<bool>(fd_); }
  // True when name is this very file (under any name or link).
  bool IsSameFileAs(const std::string& name) const;
  std::int64_t Length() const;
  void Read(long number, RecordBytes out) const;
  // Reads the records from number first on into out (a whole number of records) in as few
  // calls as the system allows; bytes past the end read as zeros.
  void ReadBlock(long first, std::span<char> out) const;
  void Write(long number, ConstRecordBytes bytes);
  // Writes whole records from number on in one go; bytes holds a multiple of 256.
  void WriteRecords(long number, std::string_view bytes);
  // Puts what was written on the disk itself, not only in the system's cache.
  void Flush();
  void Close() { fd_.reset(); }

 private:
  UniqueFd fd_;
};

// A whole new file written beside a target and renamed over it, so that after a crash the
// target is either the old file or the new one, never a mix. The new file gets the target's
// permission bits; a symbolic link is followed and the file it names is replaced. Destroying
// an uncommitted replacement removes the temporary file and leaves the target alone.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Locks the new file as RecordFile::TryLock does, before it takes the target's place.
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

}  // namespace orbeck
