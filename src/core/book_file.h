#pragma once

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

// The open address book: a headerless file of 256-byte records, numbered from 1. The open
// book holds an advisory lock, so a second ORBECK never works on the same file.
class BookFile {
 public:
  // Opens the book (creating it empty when missing, or with create false failing with "File
  // not found") and locks it. Throws BookUnavailable when another ORBECK holds it or it has
  // more than kMaxRecords records; the file is not touched.
  void Open(const std::string& name, bool create = true);
  // Takes a file already locked, such as the committed replacement of a rewrite.
  void Adopt(RecordFile file) { file_ = std::move(file); }
  void Close() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }
  // True when name (found as Open would find it) is the open book.
  bool Holds(const std::string& name) const;

  // File length / 256: a partial record at the end is not counted.
  int RecordCount() const { return static_cast<int>(file_.Length() / kRecordSize); }
  AddressRecord Read(int number) const;
  void Write(int number, const AddressRecord& record);
  void Flush() { file_.Flush(); }
  // Writes whole records from number on in one go; bytes holds a multiple of 256.
  void WriteRecords(int number, std::string_view bytes) { file_.WriteRecords(number, bytes); }

 private:
  RecordFile file_;
};

// Records appended to the book from a given number on, gathered into large writes. Flush
// writes what is gathered and puts the book on the disk. Whole records go out in order, so a
// crash part way leaves the book with the records before it (a partial record at the end is
// not counted).
class BookAppender {
 public:
  BookAppender(BookFile& book, int firstNumber) : book_(book), next_(firstNumber) {}
  void Append(const AddressRecord& record);
  void Flush();

 private:
  BookFile& book_;
  int next_;  // the number of the first record in pending_
  std::string pending_;
};

// A whole new book, written beside the open one and put in its place: a crash or a failure
// part way leaves the old book whole; the book's permission bits are kept and a symbolic link
// is followed. The new file is locked before it takes the book's place, so another ORBECK never
// finds the book unlocked.
class BookRewrite {
 public:
  explicit BookRewrite(const std::string& bookFileName);
  void Append(const AddressRecord& record);
  // Puts the new file in the book's place and makes it the open book.
  void Commit(BookFile& book);

 private:
  std::string name_;
  ReplacementFile replacement_;
};

}  // namespace orbeck
