#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/asc_format.h"
#include "exchange/import_report.h"

namespace orbeck {

class BookFile;

// The three exchange file formats: the ASCII exchange file (.ASC, code page 437, the field
// set of ORBECK.CFG), CSV with a header (.csv, UTF-8) and vCard 3.0 (.vcf, UTF-8).
enum class ExchangeFormat { asc, csv, vcf };

// The format a file name's extension names, in any letter case; nothing for another one.
std::optional<ExchangeFormat> FormatOfFileName(std::string_view name);

// Writes records 1 to totalRecords of the book to fileName in the format (form is the field
// set of an .ASC file; a CSV file starts with its header). The file is written beside its
// target, flushed and renamed over it: an old file of that name stays whole until the new one
// is complete. progress, when given, is called with each record's number as it is written.
// Fails (PlatformFailure) when the file cannot be written.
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

}  // namespace orbeck
