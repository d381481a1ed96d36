#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"
#include "core/program.h"
#include "platform/headless_platform.h"
#include "support/key_script.h"
#include "support/temp_dir.h"

namespace orbeck::test {

inline AddressRecord NamedRecord(std::string_view first, std::string_view last) {
  AddressRecord record;
  record.Store(Field::firstName, first);
  record.Store(Field::lastName, last);
  return record;
}

inline std::string BookBytes(const std::vector<AddressRecord>& records) {
  std::string bytes;
  for (const AddressRecord& record : records) bytes.append(record.bytes.data(), record.bytes.size());
  return bytes;
}

// The records of a book file (a partial tail is left out).
inline std::vector<AddressRecord> RecordsOf(const std::string& bytes) {
  std::vector<AddressRecord> records(bytes.size() / kRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) {
    bytes.copy(records[i].bytes.data(), kRecordSize, i * kRecordSize);
  }
  return records;
}

inline void Feed(HeadlessPlatform& platform, const KeyScript& keys) {
  for (int key : keys) platform.AddKeys({key});
}

// Runs a command whose key script ends on purpose while it waits, so that the screen can be
// read at that point. Fails when the command finishes instead.
template <typename Command>
void RunUntilScriptEnds(Command command) {
  try {
    command();
    ADD_FAILURE() << "the command ended before its key script ran out";
  } catch (const ScriptExhausted&) {
  }
}

inline KeyScript Repeat(int key, int times) { return KeyScript(static_cast<std::size_t>(times), key); }

// A test in a temporary directory with a Program whose book, bookFileName, is open.
class BookTest : public InTempDir {
 protected:
  void OpenBook(const std::string& fileName, const std::vector<AddressRecord>& records,
                const std::string& bookFileName = "WORK.ORK") {
    WriteFile(fileName, BookBytes(records));
    program_.bookFileName = bookFileName;
    program_.book.Open(bookFileName);
    program_.totalRecords = program_.book.RecordCount();
    program_.currentRecord = program_.totalRecords > 0 ? 1 : 0;
  }
  void OpenBook(const std::vector<AddressRecord>& records) { OpenBook("WORK.ORK", records); }

  Program program_ = NewProgram();
};

}  // namespace orbeck::test
