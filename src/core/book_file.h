#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/address_record.h"
#include "platform/failure.h"
#include "platform/files/record_file.h"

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

// The open book changed while records were written to it: another program truncated, replaced
// or appended to it between the check before a write and the write, or after it. The records
// went into the changed file, so the book may be damaged (records before them zero bytes).
class BookDamaged : public PlatformFailure {
 public:
  using PlatformFailure::PlatformFailure;
};

// The open address book: a headerless file of 256-byte records, numbered from 1. The open
// book holds an advisory lock, so a second ORBECK never works on the same file.
class BookFile {
 public:
  // Opens the book (creating it empty when missing, or with create false failing with "File
  // not found") and locks it, then removes what killed rewrites of it left behind. Throws
  // BookUnavailable when another ORBECK or another program holds it or it has more than
  // kMaxRecords records; the file is not touched.
  void Open(const std::string& name, bool create = true);
  // Takes a file already locked, such as the committed replacement of a rewrite.
  void Adopt(RecordFile file);
  void Close() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }
  // Closes the book and removes its file when Open created it and it still holds no record
  // (the book an import was to fill and did not); false, with the book left open, otherwise.
  bool RemoveIfCreatedEmpty();
  // True when name (found as Open would find it) is the open book.
  bool Holds(const std::string& name) const;

  // File length / 256: a partial record at the end is not counted.
  int RecordCount() const { return static_cast<int>(file_.Length() / kRecordSize); }
  AddressRecord Read(int number) const;
  // Reads records first .. first + out.size() - 1 in one go: the way to walk the book, which
  // record by record costs one system call each. Records past the end read as zeros.
  void ReadBlock(int first, std::span<AddressRecord> out) const;
  // Throws BookChanged, writing nothing, when CheckUnchanged does.
  void Write(int number, const AddressRecord& record);
  // Writes whole records from number on in one go; bytes holds a multiple of 256. Throws
  // BookChanged, writing nothing, when CheckUnchanged does.
  void WriteRecords(int number, std::string_view bytes);
  // Puts every record written since the last flush on the disk itself. Costs nothing when
  // nothing was written, so it can follow every command.
  void Flush();
  // Throws BookChanged when the file behind the book's name is not the open one, or its length
  // is not the one this program left it with.
  void CheckUnchanged() const;
  // Throws BookDamaged when CheckUnchanged would throw, or record number does not read as
  // expected (number 0: the file alone is checked). A truncation that lands between the check
  // before a write and the write leaves the length as this program expects, and the records
  // before the written ones zero bytes.
  void CheckWritten(int number, const AddressRecord& expected) const;

 private:
  RecordFile file_;
  bool created_ = false;  // by Open
  bool unflushed_ = false;
  std::string name_;         // as found when opened
  std::int64_t length_ = 0;  // what the file holds by this program's count
};

// Records appended to the book from a given number on, gathered into large writes. Flush
// writes what is gathered and puts the book on the disk. Whole records go out in order, so a
// crash part way leaves the book with the records before it (a partial record at the end is
// not counted). The book is checked before each write (BookChanged) and after it and the flush
// (BookDamaged: the record before the written ones must read as it did).
class BookAppender {
 public:
  BookAppender(BookFile& book, int firstNumber);
  void Append(const AddressRecord& record);
  void Flush();

 private:
  void WritePending();

  BookFile& book_;
  int first_;
  int next_;  // the number of the first record in pending_
  std::string pending_;
  AddressRecord previous_;  // record next_ - 1, as the book must hold it
};

// Records read per block while a command walks the book: 128 KB, few system calls, and a block
// small enough to stay in the processor's nearer caches while the system copies into it and the
// command reads it. Larger blocks read no faster, smaller ones pay for more system calls.
inline constexpr int kWalkBlockRecords = 512;

// Calls visit(first, block) for records 1 to count in order, a block read in one go at a time
// (first is the number of its first record), until visit returns false.
template <typename Visit>
void WalkBookBlocks(const BookFile& book, int count, Visit visit) {
  std::vector<AddressRecord> block(static_cast<std::size_t>(std::min(count, kWalkBlockRecords)));
  for (int first = 1; first <= count; first += kWalkBlockRecords) {
    std::span<AddressRecord> part(block.data(), static_cast<std::size_t>(
                                                    std::min(kWalkBlockRecords, count - first + 1)));
    book.ReadBlock(first, part);
    if (!visit(first, std::span<const AddressRecord>(part))) return;
  }
}

// The same a record at a time: visit(number, record), until visit returns false.
template <typename Visit>
void WalkBook(const BookFile& book, int count, Visit visit) {
  WalkBookBlocks(book, count, [&visit](int first, std::span<const AddressRecord> block) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (!visit(first + static_cast<int>(i), block[i])) return false;
    }
    return true;
  });
}

// A whole new book, written beside the open one and put in its place: a crash or a failure
// part way leaves the old book whole; the book's permission bits are kept and a symbolic link
// is followed. The new file is locked before it takes the book's place, so another ORBECK never
// finds the book unlocked.
class BookRewrite {
 public:
  explicit BookRewrite(const std::string& bookFileName);
  void Append(const AddressRecord& record);
  // Appends records that lie side by side, written straight from where they lie.
  void AppendBlock(std::span<const AddressRecord> records);
  // Puts the new file in the book's place and makes it the open book. Throws BookChanged, and
  // leaves the book as it is, when book.CheckUnchanged does.
  void Commit(BookFile& book);

 private:
  std::string name_;
  ReplacementFile replacement_;
};

}  // namespace orbeck
