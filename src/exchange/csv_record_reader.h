#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"
#include "exchange/contact.h"
#include "exchange/csv_columns.h"
#include "exchange/field_text.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class ImportLog;

// Reads the records of a CSV file whose first record is a header naming its columns, by the
// names ORBECK and the programs that export contacts write (ColumnOfName). Columns may stand in
// any order; a column of no known name, or of a name with no letter or digit, is ignored
// (reported once, and each value in it counted), a field without a column is left blank.
// Each row is read into a Contact, which StoreContact stores:
// - a home phone column gives a phone placed home, a work phone column one placed work, the
//   others (mobile, other, then fax and pager) none; Google Contacts' numbered phones are
//   placed by their label, and each is named in a comment field by its label or column name;
// - the address columns of a place (ORBECK's own and home, Google Contacts' numbered groups,
//   work, other) give one address, its street columns its lines in their order;
// - a whole-name column (Name, Full Name, Display Name) gives the full name, an organisation's
//   (Company, Organization) the organisation, an e-mail column (E-mail Address, Email, Primary
//   Email) the e-mail address, "Notes" the note, Google Contacts' labels the category.
// The items are separated by what the header line shows (SeparatorOfHeader: commas,
// semicolons or tabs), by the separator the reader is made with when the line shows none.
// Rows of empty cells are records where another record follows (ORBECK writes a blank record
// so), and are skipped, and reported, at the end of the file, where spreadsheets leave them.
class CsvRecordReader {
 public:
  explicit CsvRecordReader(char separator = ',') : separator_(separator) {}
  // Reads the header. False (reported on log) when the file has no header or none of its
  // columns is known.
  bool ReadHeader(TextReader& file, ImportLog& log);
  // Reads the next record, its items taken from the file's codeset; false at the end of the
  // file or when the import must stop (log says why).
  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log);
  // The contact Next drew from the row it read last, valid until the next read.
  const Contact& RowContact() const { return contact_; }
  // The line of the next record of rows read ahead (after rows of empty cells, which stand a
  // line each as spreadsheets write them), when rows read ahead are still to give records.
  std::optional<long> LineHeld() const {
    if (emptyRowsAhead_ > 0) return emptyRowLine_;
    return rowAhead_ ? std::optional(row_.line) : std::nullopt;
  }

 private:
  // The row read last as a contact, its texts views into items_, columns_ and category_.
  void ReadContact();

  // Reads the next row into row_, a run of rows of empty cells skipped: emptyRowsAhead_ tells
  // how many there were before it, and an empty run at the end of the file is reported.
  bool ReadRowAfterEmptyRows(TextReader& file, ImportLog& log);

  char separator_;  // when the header line shows none
  std::vector<CsvColumn> columns_;
  long emptyRowsAhead_ = 0;  // rows of empty cells before row_, each a blank record to give
  long emptyRowLine_ = 0;    // the line of the first of them
  bool rowAhead_ = false;    // row_ is read and its record still to give
  TextRow row_;  // reused from one record to the next
  std::vector<std::string> converted_;  // items of a file not in code page 437, converted
  std::vector<std::string_view> items_;  // the row's items in code page 437, one per column
  std::string category_;  // of Google Contacts' labels
  Contact contact_;
};

}  // namespace orbeck
