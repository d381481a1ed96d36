#pragma once

#include <cstdint>
#include <string>

#include "core/address_record.h"
#include "platform/failure.h"
#include "platform/record_file.h"

namespace orbeck {

// The counters are 16-bit signed: a book holds at most this many records.
inline constexpr int kMaxRecords = 32767;

// The book cannot be opened: another ORBECK holds it, or it is too large to count.
class BookUnavailable : public PlatformFailure {
 public:
  using PlatformFailure::PlatformFailure;
};

// The open book is no longer the file behind its name with the length ORBECK counted: another
// program deleted, truncated, renamed over or appended to it. Nothing was written.
class BookChanged : public PlatformFailure {
 public:
  using PlatformFailure::PlatformFailure;
};

// The open address book: a headerless file of 256-byte records, numbered from 1. The open
// book holds an advisory lock, so a second ORBECK never works on the same file.
class BookFile {
 public:
  // Opens the book (creating it empty when missing) and locks it, then removes what killed
  // rewrites of it left behind. Throws BookUnavailable when another ORBECK or another program
  // holds it or it has more than kMaxRecords records; the file is not touched.
  void Open(const std::string& name);
  // Takes a file already locked, such as the committed replacement of a rewrite.
  void Adopt(RecordFile file);
  void Close() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }
  // True when name (found as Open would find it) is the open book.
  bool Holds(const std::string& name) const;

  // File length / 256: a partial record at the end is not counted.
  int RecordCount() const { return static_cast<int>(file_.Length() / kRecordSize); }
  AddressRecord Read(int number) const;
  // Throws BookChanged, writing nothing, when CheckUnchanged does.
  void Write(int number, const AddressRecord& record);
  void Flush() { file_.Flush(); }
  // Throws BookChanged when the file behind the book's name is not the open one, or its length
  // is not the one this program left it with.
  void CheckUnchanged() const;

 private:
  RecordFile file_;
  std::string name_;       // as found when opened
  std::int64_t length_ = 0;  // what the file holds by this program's count
};

// A whole new book, written beside the open one and put in its place: a crash or a failure
// part way leaves the old book whole; the book's permission bits are kept and a symbolic link
// is followed. The new file is locked before it takes the book's place, so another ORBECK never
// finds the book unlocked.
class BookRewrite {
 public:
  explicit BookRewrite(const std::string& bookFileName);
  void Append(const AddressRecord& record);
  // Puts the new file in the book's place and makes it the open book. Throws BookChanged, and
  // leaves the book as it is, when book.CheckUnchanged does.
  void Commit(BookFile& book);

 private:
  std::string name_;
  ReplacementFile replacement_;
};

}  // namespace orbeck
