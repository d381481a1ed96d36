#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/asc_format.h"
#include "exchange/import_report.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class BookAppender;
class BookFile;
class ExchangeText;
class VCardRecordReader;

// The exchange file formats: the ASCII exchange file (.ASC, code page 437, the field set of
// ORBECK.CFG), CSV with a header (.csv, UTF-8; its items separated by commas, semicolons or
// tabs, whichever its header shows), the same with tabs (.tsv) and vCard 3.0 (.vcf, UTF-8).
enum class ExchangeFormat { asc, csv, tsv, vcf };

// What an import hands the reader of a format, and an export its writer (exchange_file.cpp).
struct FormatImport;
struct FormatExport;

// One exchange format: what the command line, the help and the drivers know of it.
struct ExchangeFormatRow {
  ExchangeFormat format;
  // What --format takes and, after a dot, the extension of a file in the format; both in any
  // letter case.
  std::string_view name;
  // How the text of a file in the format is told apart; a reader of it is opened with this.
  CodesetRule codesetRule;
  // What a file in the format holds, as export's help says; its later lines stand under the
  // first.
  std::string_view help;
  // Appends the records of an open text in the format; returns how many.
  int (*read)(TextReader& file, const FormatImport& import);
  // Writes the records of a book in the format.
  void (*write)(const FormatExport& run);
};

// The formats, a row each in the order of ExchangeFormat.
extern const std::array<ExchangeFormatRow, 4> kExchangeFormats;

inline const ExchangeFormatRow& FormatRow(ExchangeFormat format) {
  return kExchangeFormats[static_cast<std::size_t>(format)];
}

// The format a file name's extension names, in any letter case; nothing for another one.
std::optional<ExchangeFormat> FormatOfFileName(std::string_view name);

// The format a row's name names, in any letter case ("asc", "CSV"); nothing for another one.
std::optional<ExchangeFormat> FormatOfName(std::string_view name);

// The row's codesetRule: an .ASC is code page 437 unless it is marked or plainly UTF-8; a CSV,
// tab-separated or vCard file is UTF-8 (or UTF-16 by its mark), else Windows-1252.
inline CodesetRule CodesetRuleOf(ExchangeFormat format) { return FormatRow(format).codesetRule; }

// Writes records 1 to totalRecords of the book in the format (ascFields is the field set of
// an .ASC file; a CSV file starts with its header), handing the bytes to write a large piece at
// a time. progress, when given, is called with each record's number as it is written.
void WriteExchange(const BookFile& book, int totalRecords, ExchangeFormat format,
                   AscFieldSet ascFields, const std::function<void(std::string_view)>& write,
                   const std::function<void(int)>& progress = {});

// Writes the book as WriteExchange does to fileName. The file is written beside its
// target, flushed and renamed over it: an old file of that name stays whole until the new one
// is complete. Fails (PlatformFailure) when the file cannot be written.
void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, AscFieldSet ascFields,
                        const std::function<void(int)>& progress = {});

// Appends the records of an exchange file to the open book after its record totalRecords,
// one record per line of an .ASC or CSV file (per card of a vCard file), and stops when the
// book holds kMaxRecords. Text is converted to code page 437 from the file's codeset: for a CSV
// or vCard file UTF-8 (marked, or valid), UTF-16 (marked), UTF-8 with stray bytes taken as
// Windows-1252, else Windows-1252; for an .ASC code page 437 unless it is marked as UTF-8 or is
// valid UTF-8 of code page 437's letters and signs. A guessed Windows-1252, and the lines of
// stray bytes, are reported. ascFields is the field set of an .ASC file. Records are written in
// large blocks and the book flushed at the end. progress, when given, is called with the count
// imported so far after each record.
// A file that cannot be opened or read stops the import (unreadableFile, the failure's text
// the last message); a book that cannot be written fails (PlatformFailure). Either way the
// records written before stay.
ImportResult ImportExchangeFile(const std::string& fileName, ExchangeFormat format,
                                AscFieldSet ascFields, BookFile& book, int totalRecords,
                                const std::function<void(int)>& progress = {});

// The same for a text already open, such as standard input read whole.
ImportResult ImportExchange(TextReader& file, ExchangeFormat format, AscFieldSet ascFields,
                            BookFile& book, int totalRecords,
                            const std::function<void(int)>& progress = {});

// Whether a card the import has read is to be left out (card_folder leaves out ORBECK's own).
using LeaveOutCard = std::function<bool(const VCardRecordReader&, const AddressRecord&)>;

// The records of an open text appended through appender, numbered from firstNumber on, as
// ImportExchange appends them, with what the file held noted on log; returns how many. The
// cards of a vCard text for which leaveOut(reader, record), when given, holds are read and
// left out. text is made once for all the files of an import: its converters take long to make.
int AppendExchangeRecords(TextReader& file, ExchangeFormat format, AscFieldSet ascFields,
                          const ExchangeText& text, BookAppender& appender, int firstNumber,
                          const LeaveOutCard& leaveOut, const std::function<void(int)>& progress,
                          ImportLog& log);

}  // namespace orbeck
