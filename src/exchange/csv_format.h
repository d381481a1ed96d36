#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"
#include "exchange/field_text.h"
#include "platform/text/codeset.h"
#include "platform/text/terminal_text.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class ImportLog;

// The column name of each of the twelve exchanged fields in a CSV header ("First Name" …);
// none for the deletion mark.
std::string_view CsvColumnName(Field field);

// The field a column or field name stands for, matched without regard to case, blanks and
// punctuation, with the names other programs use ("Given Name", "Surname", "ZIP", "Home
// Phone", "Group" …). Nothing for a name of no field.
std::optional<Field> FieldOfColumnName(std::string_view name);

// Appends one CSV item (RFC 4180): quoted when it holds a comma, quote, line end, or begins
// or ends with a blank or tab (which a reader would drop), a quote inside doubled.
void AppendCsvItem(std::string& out, std::string_view text);

// Appends the items as one CSV line: each as AppendCsvItem writes it, separated by commas,
// ended by CR LF.
void AppendCsvLine(std::string& out, std::span<const std::string> items);

// The header line and a record's line of an exported CSV file: the twelve fields in the order
// of kFields, in the codeset toCodeset converts to (UTF-8 in a file, the locale's in the list
// command), CR LF line ends. Text fields lose their trailing blanks; a phone is written in
// FormatPhone form, or empty when blank; a zip of nine digits as "12345-6789". With toTerminal
// each field's text goes through it after the conversion (the list command on a terminal).
void AppendCsvHeader(std::string& out);
void AppendCsvRecord(std::string& out, const AddressRecord& record,
                     const Cp437ToCodeset& toCodeset, const TerminalText* toTerminal = nullptr);
// One field as its CSV item holds it, in code page 437 (the list command shows the same).
std::string CsvFieldText(const AddressRecord& record, Field field);

// Reads the next row of a comma-separated exchange file (CSV, and .ASC too) into row; false at
// the end of the file, or when a quoted item runs to its end (then log stops the import).
bool ReadExchangeRow(TextReader& file, TextRow& row, ImportLog& log);

// A whole name taken apart: "First M. Last", "First Middle Last" (the middle words go with the
// first name), "Last, First M."; a word alone is the last name.
struct FullName {
  std::string first;
  std::string middle;  // the initial, without its dot
  std::string last;
};
FullName SplitFullName(std::string_view name);

// Reads the records of a CSV file whose first record is a header naming its columns, by the
// names ORBECK and the programs that export contacts write (see kAliases). Columns may stand in
// any order; a column of no known name, or of a name with no letter or digit, is ignored
// (reported once, and each value in it counted), a field without a column is left blank.
// - Phones go by their place: the first home phone to phone 1, the first work phone to
//   phone 2, the others (mobile, other, then fax and pager) to a phone field left free; each is
//   stored by StorePhoneText, after the other fields.
// - Of the address groups (ORBECK's own and home, Google Contacts' numbered ones, work, other)
//   the first that holds a value is taken whole, its street lines joined by a blank; another
//   that holds one is reported.
// - A row without first and last name takes them from a whole-name column (Name, Full Name,
//   Display Name), split by SplitFullName.
// - "Notes" fills comment 1 and, after its first line break, comment 2; Google Contacts'
//   labels fill the category.
class CsvRecordReader {
 public:
  // What a column holds.
  enum class Holds { field, labels, fullName, phone, addressPart, notes, routing, ignored };
  // The place of an address part or a phone.
  enum class Place { home, work, other, fax };
  struct Column {
    Holds holds = Holds::ignored;
    Field field = Field::deleteMark;  // of a field or an address part
    Place place = Place::home;
    int group = 0;  // of an address part, ranked (home 0, numbered groups 1…, work, other)
    std::optional<std::size_t> labelColumn;  // of a numbered phone: its label's column
    std::string name;  // as the header writes it
  };

  // Reads the header. False (reported on log) when the file has no header or none of its
  // columns is known.
  bool ReadHeader(TextReader& file, ImportLog& log);
  // Reads the next record, its items taken from the file's codeset; false at the end of the
  // file or when the import must stop (log says why).
  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log);

 private:
  // An address group of a row: its street lines joined, its city, state and zip.
  struct AddressGroup {
    int rank = 0;
    std::string street;
    std::array<std::string_view, 3> parts;  // city, state, zip
  };
  // A phone of a row, and the field it goes to.
  struct PhoneItem {
    std::string_view text;
    Place place;
    std::string label;
    std::optional<Field> slot;
  };

  std::vector<Column> columns_;
  TextRow row_;  // reused from one record to the next
  std::vector<std::string> converted_;  // items of a file not in code page 437, converted
  std::vector<std::string_view> items_;  // the row's items in code page 437, one per column
  std::vector<AddressGroup> groups_;  // the first of them the current row's
  std::vector<PhoneItem> phones_;
};

}  // namespace orbeck
