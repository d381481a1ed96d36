#include "core/book_file.h"

#include <algorithm>

#include "platform/files/file_system.h"

namespace orbeck {

void BookFile::Open(const std::string& name, bool create) {
  RecordFile file;
  // Another ORBECK that rewrites the book (sorting, removing records) renames a new file over
  // it while it holds the lock. A lock taken on the old file just after that belongs to a file
  // that no longer has the name: open the name again until the lock is on the book itself.
  std::string resolved;
  bool created = false;
  for (;;) {
    resolved = ResolveFileName(name);
    bool createdNow = false;
    file = RecordFile::Open(resolved, create, &createdNow);
    created = created || createdNow;
    switch (file.Lock()) {
      case LockResult::locked:
        break;
      case LockResult::heldByOrbeck:
        throw BookUnavailable(name + " is open in another ORBECK");
      case LockResult::heldByOtherProgram:
        throw BookUnavailable(name + " is locked by another program");
    }
    if (file.IsSameFileAs(resolved)) break;
  }
  if (file.Length() / kRecordSize > kMaxRecords) {
    throw BookUnavailable(name + " holds more than " + std::to_string(kMaxRecords) + " records");
  }
  // With the book's lock held no other ORBECK rewrites it: a temporary file of a rewrite that
  // nobody holds is what a killed ORBECK left.
  RemoveLeftoverReplacements(resolved);
  name_ = resolved;
  Adopt(std::move(file));
  created_ = created;
}

bool BookFile::RemoveIfCreatedEmpty() {
  if (!created_ || !file_.RemoveIfEmpty(name_)) return false;
  created_ = false;
  return true;
}

void BookFile::Adopt(RecordFile file) {
  file_ = std::move(file);
  created_ = false;
  unflushed_ = false;
  length_ = file_.Length();
}

void BookFile::CheckUnchanged() const {
  if (!file_.IsSameFileAs(name_)) {
    throw BookChanged(name_ + " was moved or replaced by another program");
  }
  if (file_.Length() != length_) throw BookChanged(name_ + " was changed by another program");
}

void BookFile::CheckWritten(int number, const AddressRecord& expected) const {
  const std::string damaged =
      name_ + " was changed by another program while records were written";
  try {
    CheckUnchanged();
  } catch (const BookChanged&) {
    throw BookDamaged(damaged);
  }
  if (number > 0 && Read(number).bytes != expected.bytes) throw BookDamaged(damaged);
}

AddressRecord BookFile::Read(int number) const {
  AddressRecord record;
  file_.Read(number, record.bytes);
  return record;
}

void BookFile::ReadBlock(int first, std::span<AddressRecord> out) const {
  static_assert(sizeof(AddressRecord) == kRecordSize, "records lie back to back in memory");
  file_.ReadBlock(first, std::span<char>(reinterpret_cast<char*>(out.data()), out.size_bytes()));
}

void BookFile::Write(int number, const AddressRecord& record) {
  WriteRecords(number, std::string_view(record.bytes.data(), record.bytes.size()));
}

void BookFile::WriteRecords(int number, std::string_view bytes) {
  CheckUnchanged();
  unflushed_ = true;
  try {
    file_.WriteRecords(number, bytes);
  } catch (const PlatformFailure&) {
    length_ = file_.Length();  // a failed record is cut off again
    throw;
  }
  const std::int64_t end = static_cast<std::int64_t>(number - 1) * kRecordSize +
                           static_cast<std::int64_t>(bytes.size());
  length_ = std::max(length_, end);
}

void BookFile::Flush() {
  if (!unflushed_) return;
  file_.Flush();
  unflushed_ = false;
}

BookAppender::BookAppender(BookFile& book, int firstNumber)
    : book_(book), first_(firstNumber), next_(firstNumber) {
  if (next_ > 1) previous_ = book_.Read(next_ - 1);
}

void BookAppender::Append(const AddressRecord& record) {
  pending_.append(record.bytes.data(), record.bytes.size());
  if (pending_.size() >= (1 << 20)) WritePending();
}

void BookAppender::WritePending() {
  if (pending_.empty()) return;
  book_.WriteRecords(next_, pending_);
  book_.CheckWritten(next_ - 1, previous_);
  std::copy_n(pending_.end() - kRecordSize, kRecordSize, previous_.bytes.begin());
  next_ += static_cast<int>(pending_.size() / kRecordSize);
  pending_.clear();
}

void BookAppender::Flush() {
  WritePending();
  book_.Flush();
  if (next_ > first_) book_.CheckWritten(next_ - 1, previous_);
}

bool BookFile::Holds(const std::string& name) const {
  return file_.isOpen() && file_.IsSameFileAs(ResolveFileName(name));
}

// The open book may have been found under another letter case: that file is the one replaced.
BookRewrite::BookRewrite(const std::string& bookFileName)
    : name_(bookFileName), replacement_(ResolveFileName(bookFileName)) {}

void BookRewrite::Append(const AddressRecord& record) {
  replacement_.Write(std::string_view(record.bytes.data(), record.bytes.size()));
}

void BookRewrite::AppendBlock(std::span<const AddressRecord> records) {
  replacement_.Write(
      std::string_view(reinterpret_cast<const char*>(records.data()), records.size_bytes()));
}

void BookRewrite::Commit(BookFile& book) {
  book.CheckUnchanged();
  if (!replacement_.TryLock()) throw BookUnavailable(name_ + " cannot be locked");
  book.Adopt(RecordFile(replacement_.Commit()));
}

}  // namespace orbeck
