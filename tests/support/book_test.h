#pragma once

#include <string>
#include <vector>

#include "core/address_record.h"
#include "core/book_file.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "support/book_builder.h"
#include "support/headless.h"
#include "support/key_script.h"
#include "support/temp_dir.h"

namespace orbeck::test {

inline AddressRecord PersonRecord(const std::string& first, const std::string& last) {
  return MakeRecord({{Field::firstName, first}, {Field::lastName, last}});
}

// The records of a book file (a partial tail is left out).
inline std::vector<AddressRecord> RecordsOf(const std::string& bytes) {
  std::vector<AddressRecord> records(bytes.size() / kRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) {
    bytes.copy(records[i].bytes.data(), kRecordSize, i * kRecordSize);
  }
  return records;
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

// The book fixture: a test in a temporary directory with a Program whose book, bookFileName,
// is open once OpenBook has made it.
class BookTest : public InTempDir {
 protected:
  void OpenBook(const std::string& fileName, const std::vector<AddressRecord>& records,
                const std::string& bookFileName = "WORK.ORK") {
    WriteFile(fileName, BookBytes(records));
    program_.bookFileName = bookFileName;
    orbeck::OpenBook(program_);
  }
  void OpenBook(const std::vector<AddressRecord>& records) { OpenBook("WORK.ORK", records); }

  // Writes record after the last one of the open book, and makes the first record current.
  void Append(const AddressRecord& record) {
    program_.book.Write(++program_.totalRecords, record);
    program_.currentRecord = 1;
  }
  AddressRecord Record(int number) const { return program_.book.Read(number); }

  Program program_;
};

}  // namespace orbeck::test
