#include "core/book_file.h"

#include "platform/file_system.h"

namespace orbeck {

void BookFile::Open(const std::string& name) {
  RecordFile file = RecordFile::Open(ResolveFileName(name));
  if (!file.TryLock()) {
    throw BookUnavailable(name + " is open in another ORBECK");
  }
  if (file.Length() / kRecordSize > kMaxRecords) {
    throw BookUnavailable(name + " holds more than 32767 records");
  }
  file_ = std::move(file);
}

AddressRecord BookFile::Read(int number) const {
  AddressRecord record;
  file_.Read(number, record.bytes);
  return record;
}

void BookFile::Write(int number, const AddressRecord& record) { file_.Write(number, record.bytes); }

}  // namespace orbeck
