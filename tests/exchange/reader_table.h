#pragma once

#include <string>
#include <vector>

#include "core/address_record.h"
#include "exchange/csv_record_reader.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "platform/files/text_reader.h"

namespace orbeck::test {

// A record's twelve exchanged fields, trailing blanks removed, joined by '|'.
inline std::string FieldsOf(const AddressRecord& record) {
  std::string out;
  for (const FieldInfo& info : kFields) {
    if (info.field == Field::deleteMark) continue;
    if (info.field != Field::category) out += '|';
    out += record.Trimmed(info.field);
  }
  return out;
}

// What a reader made of a file: each record as FieldsOf shows it, and what the log told.
struct ReadOut {
  std::vector<std::string> records;
  std::vector<std::string> messages;
  bool operator==(const ReadOut&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReadOut& read) {
  for (const std::string& record : read.records) out << "\n  " << record;
  for (const std::string& message : read.messages) out << "\n  > " << message;
  return out;
}

// Hands each record reader.Next gives of the file to each; returns what the log told.
template <typename Reader, typename Each>
std::vector<std::string> ReadEach(Reader& reader, TextReader& file, ImportLog& log, Each each) {
  const ExchangeText text;
  AddressRecord record;
  while (reader.Next(file, text, record, log)) each(record);
  return log.Messages();
}

// Every record reader.Next gives of the file.
template <typename Reader>
ReadOut ReadAllWith(Reader& reader, TextReader& file, ImportLog& log) {
  ReadOut read;
  read.messages = ReadEach(reader, file, log, [&](const AddressRecord& record) {
    read.records.push_back(FieldsOf(record));
  });
  return read;
}

// separator: the file's own, which stands when its header shows none.
inline ReadOut ReadCsv(const std::string& contents, char separator = ',') {
  TextReader file(contents);
  CsvRecordReader reader(separator);
  ImportLog log;
  if (!reader.ReadHeader(file, log)) return {{}, log.Messages()};
  return ReadAllWith(reader, file, log);
}

inline ReadOut ReadVCards(const std::string& contents) {
  TextReader file(contents);
  VCardRecordReader reader;
  ImportLog log;
  return ReadAllWith(reader, file, log);
}

// One row of a table of files and what a reader makes of them.
struct ReadCase {
  const char* name;
  std::string contents;
  ReadOut read;
};

}  // namespace orbeck::test
