#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/address_record.h"
#include "exchange/field_text.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class ImportLog;

// The ASCII exchange file (.ASC): one record per line, each carried field in double quotes,
// separated by commas, in code page 437.

// Which fields an ASCII exchange file carries: all twelve, or nine (no category, no
// comments). The deletion mark is never carried.
enum class AscFieldSet { twelveFields, nineFields };

// The field set an exportAllFields value asks for: "YES" or "NO" once surrounding blanks are
// removed and a to z upper-cased; nothing for any other value.
std::optional<AscFieldSet> AscFieldSetOf(std::string_view exportAllFields);

// Whether the field set carries the field; the fields it carries stand in the order of kFields.
// Inline: asked for every field of every record exchanged.
inline bool Carries(AscFieldSet fields, Field field) {
  if (field == Field::deleteMark) return false;
  if (fields == AscFieldSet::twelveFields) return true;
  return field != Field::category && field != Field::comment1 && field != Field::comment2;
}

// Appends the record's line: each carried field in double quotes, separated by commas, ended
// by CR LF. Zero bytes are written as blanks (what the screen shows), text and zip fields lose
// their trailing blanks, phones are written in FormatPhone form, and a double quote inside a
// field is doubled.
void AppendAscLine(std::string& out, const AddressRecord& record, AscFieldSet fields);

// Reads the records of an .ASC file: one per line, its items in the order of the field set.
// A short line leaves the fields it lacks blank; a long one's extra items are ignored.
class AscRecordReader {
 public:
  explicit AscRecordReader(AscFieldSet fields) : fields_(fields) {}

  // Reads the next record, its items taken from the file's codeset; false at the end of the
  // file or when the import must stop (log says why).
  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log);

 private:
  AscFieldSet fields_;
  TextRow row_;  // reused from one record to the next
  std::string converted_;  // an item of a UTF-8 file, in code page 437
};

}  // namespace orbeck
