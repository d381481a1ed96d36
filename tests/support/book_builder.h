#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/address_record.h"

namespace orbeck::test {

// A record with the given fields stored (blank-padded); every other field keeps zero bytes,
// as the add form leaves them.
inline AddressRecord MakeRecord(std::vector<std::pair<Field, std::string>> fields) {
  AddressRecord record;
  for (const auto& [field, text] : fields) record.Store(field, text);
  return record;
}

// A record with every field stored: the given texts, blanks in the rest.
inline AddressRecord FilledRecord(const std::vector<std::pair<Field, std::string>>& fields) {
  AddressRecord record;
  for (const FieldInfo& info : kFields) record.Store(info.field, "");
  for (const auto& [field, text] : fields) record.Store(field, text);
  return record;
}

// A person's record with every field stored: the first and last names, then the further fields
// given, blanks in the rest.
inline AddressRecord FilledPerson(const std::string& first, const std::string& last,
                                  std::vector<std::pair<Field, std::string>> fields = {}) {
  fields.insert(fields.begin(), {{Field::firstName, first}, {Field::lastName, last}});
  return FilledRecord(fields);
}

// A record named by its first name, marked for deletion or not.
inline AddressRecord NamedRecord(const std::string& firstName, bool marked = false) {
  AddressRecord record = MakeRecord({{Field::firstName, firstName}});
  if (marked) record.Store(Field::deleteMark, "***");
  return record;
}

// The bytes of a book file holding the records in order.
inline std::string BookBytes(const std::vector<AddressRecord>& records) {
  std::string bytes;
  for (const AddressRecord& record : records) bytes.append(record.bytes.data(), kRecordSize);
  return bytes;
}

}  // namespace orbeck::test
