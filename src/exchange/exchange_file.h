#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/asc_format.h"
#include "exchange/import_report.h"

namespace orbeck {

class BookAppender;
class BookFile;
class ExchangeText;
class TextReader;
class VCardRecordReader;
struct CodesetRule;

// The three exchange file formats: the ASCII exchange file (.ASC, code page 437, the field
// set of ORBECK.CFG), CSV with a header (.csv, UTF-8) and vCard 3.0 (.vcf, UTF-8).
enum class ExchangeFormat { asc, csv, vcf };

// The format a file name's extension names, in any letter case; nothing for another one.
std::optional<ExchangeFormat> FormatOfFileName(std::string_view name);

// How the text of a file in the format is told apart: an .ASC is code page 437 unless it is
// marked or plainly UTF-8; a CSV or vCard file is UTF-8 (or UTF-16 by its mark), else
// Windows-1252. A reader of such a file is opened with it.
CodesetRule CodesetRuleOf(ExchangeFormat format);

// Writes records 1 to totalRecords of the book in the format (form is the field set of an
// .ASC file; a CSV file starts with its header), handing the bytes to write a large piece at a
// time. progress, when given, is called with each record's number as it is written.
void WriteExchange(const BookFile& book, int totalRecords, ExchangeFormat format,
                   ExchangeForm form, const std::function<void(std::string_view)>& write,
                   const std::function<void(int)>& progress = {});

// Writes the book as WriteExchange does to fileName. The file is written beside its
// target, flushed and renamed over it: an old file of that name stays whole until the new one
// is complete. Fails (PlatformFailure) when the file cannot be written.
void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, ExchangeForm form,
                        const std::function<void(int)>& progress = {});

// Appends the records of an exchange file to the open book after its record totalRecords,
// one record per line of an .ASC or CSV file (per card of a vCard file), and stops when the
// book holds kMaxRecords. Text is converted to code page 437 from the file's codeset: for a CSV
// or vCard file UTF-8 (marked, or valid), UTF-16 (marked), UTF-8 with stray bytes taken as
// Windows-1252, else Windows-1252; for an .ASC code page 437 unless it is marked as UTF-8 or is
// valid UTF-8 of code page 437's letters and signs. A guessed Windows-1252, and the lines of
// stray bytes, are reported. form is the field set of an .ASC file. Records are written in large blocks and the book flushed at the
// end. progress, when given, is called with the count imported so far after each record.
// A file that cannot be opened or read stops the import (unreadableFile, the failure's text
// the last message); a book that cannot be written fails (PlatformFailure). Either way the
// records written before stay.
ImportResult ImportExchangeFile(const std::string& fileName, ExchangeFormat format,
                                ExchangeForm form, BookFile& book, int totalRecords,
                                const std::function<void(int)>& progress = {});

// The same for a text already open, such as standard input read whole.
ImportResult ImportExchange(TextReader& file, ExchangeFormat format, ExchangeForm form,
                            BookFile& book, int totalRecords,
                            const std::function<void(int)>& progress = {});

// The records of an open text appended through appender, numbered from firstNumber on, as
// ImportExchange appends them, with what the file held noted on log; returns how many. The
// cards of a vCard text for which leaveOut(reader, record), when given, holds are read and
// left out. text is made once for all the files of an import: its converters take long to make.
int AppendExchangeRecords(TextReader& file, ExchangeFormat format, ExchangeForm form,
                          const ExchangeText& text, BookAppender& appender, int firstNumber,
                          const std::function<bool(const VCardRecordReader&, const AddressRecord&)>& leaveOut,
                          const std::function<void(int)>& progress, ImportLog& log);

}  // namespace orbeck
