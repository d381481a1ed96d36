#pragma once

// The comma-separated syntax of CSV and .ASC files (items, lines, rows) and the lines of an
// exported CSV file. The column names a header gives are in csv_columns.h.

#include <span>
#include <string>
#include <string_view>

#include "core/address_record.h"
#include "exchange/csv_columns.h"
#include "exchange/field_text.h"
#include "platform/text/codeset.h"
#include "platform/text/terminal_text.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class ImportLog;

// Appends one CSV item (RFC 4180): quoted when it holds the separator, a quote or a line end,
// or begins or ends with a blank or tab (which a reader would drop), a quote inside doubled.
void AppendCsvItem(std::string& out, std::string_view text, char separator = ',');

// Appends the items as one CSV line: each as AppendCsvItem writes it, separated by the
// separator (a comma, or the tab of a tab-separated file), ended by CR LF.
void AppendCsvLine(std::string& out, std::span<const std::string> items, char separator = ',');

// The header line and a record's line of an exported CSV file: the twelve fields in the order
// of kFields, in the codeset toCodeset converts to (UTF-8 in a file, the locale's in the list
// command), CR LF line ends. Text fields lose their trailing blanks; a phone is written in
// FormatPhone form, or empty when blank; a zip of nine digits as "12345-6789". With toTerminal
// each field's text goes through it after the conversion (the list command on a terminal).
void AppendCsvHeader(std::string& out, char separator = ',');
void AppendCsvRecord(std::string& out, const AddressRecord& record,
                     const Cp437ToCodeset& toCodeset, const TerminalText* toTerminal = nullptr,
                     char separator = ',');
// One field as its CSV item holds it, in code page 437 (the list command shows the same).
std::string CsvFieldText(const AddressRecord& record, Field field);

// The separator of a CSV file's items as its header line shows it: of the comma, the semicolon
// (a spreadsheet's, where the comma is the decimal sign) and the tab, the one the line holds
// most often outside quotes; fallback when it holds none, or as many of fallback as of that.
char SeparatorOfHeader(std::string_view line, char fallback);

// Reads the next row of a comma-separated file (CSV and .ASC alike) into row; false at the end
// of the file, or when a quoted item runs to its end (then log stops the import).
bool ReadCommaSeparatedRow(TextReader& file, TextRow& row, ImportLog& log);

}  // namespace orbeck
