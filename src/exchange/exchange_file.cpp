#include "exchange/exchange_file.h"

#include <algorithm>

#include "core/book_file.h"
#include "exchange/csv_format.h"
#include "exchange/csv_record_reader.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_writer.h"
#include "platform/failure.h"
#include "platform/files/record_file.h"
#include "platform/files/replace_target.h"
#include "platform/files/text_reader.h"

namespace orbeck {

struct FormatImport {
  const ExchangeText& text;
  AscFieldSet ascFields;
  BookAppender& appender;
  int firstNumber;  // of the first record appended
  const LeaveOutCard& leaveOut;
  const std::function<void(int)>& progress;
  ImportLog& log;
};

struct FormatExport {
  const BookFile& book;
  int totalRecords;
  AscFieldSet ascFields;
  const std::function<void(std::string_view)>& write;
  const std::function<void(int)>& progress;
};

namespace {

// The lines are gathered and handed to the file this many bytes at a time.
constexpr std::size_t kExportWriteSize = 1 << 16;

// Appends the records reader reads, each that take(reader, record) lets through, numbered from
// import.firstNumber on; returns how many.
template <typename Reader, typename Take>
int Append(TextReader& file, Reader& reader, const FormatImport& import, Take take) {
  ImportLog& log = import.log;
  int imported = 0;
  AddressRecord record;
  // The line of what the file has left, if anything: the CSV reader may hold rows it has read
  // ahead.
  auto lineLeft = [&file, &reader]() -> std::optional<long> {
    if constexpr (requires { reader.LineHeld(); }) {
      if (const std::optional<long> held = reader.LineHeld()) return held;
    }
    return file.AtEnd() ? std::nullopt : std::optional(file.line());
  };
  while (!log.stopped()) {
    if (import.firstNumber + imported > kMaxRecords) {
      if (const std::optional<long> line = lineLeft()) {
        log.Stop(ImportStop::bookFull,
                 "the book is full: " + std::to_string(kMaxRecords) + " records", *line);
      }
      break;
    }
    bool read = false;
    try {
      read = reader.Next(file, import.text, record, log);
    } catch (const PlatformFailure& failure) {
      log.Stop(ImportStop::unreadableFile, failure.what(), 0);
    }
    if (!read) break;
    if (!take(reader, record)) continue;
    import.appender.Append(record);
    ++imported;
    if (import.progress) import.progress(imported);
  }
  return imported;
}

// Hands the bytes given, then each record's as appendRecord appends them, to run.write a large
// piece at a time.
template <typename AppendRecord>
void WriteRecords(const FormatExport& run, std::string bytes, AppendRecord appendRecord) {
  WalkBook(run.book, run.totalRecords, [&](int number, const AddressRecord& record) {
    if (run.progress) run.progress(number);
    appendRecord(bytes, record);
    if (bytes.size() >= kExportWriteSize) {
      run.write(bytes);
      bytes.clear();
    }
    return true;
  });
  run.write(bytes);
}

constexpr auto kEveryRecord = [](const auto&, const AddressRecord&) { return true; };

int ReadAsc(TextReader& file, const FormatImport& import) {
  AscRecordReader reader(import.ascFields);
  return Append(file, reader, import, kEveryRecord);
}

void WriteAsc(const FormatExport& run) {
  WriteRecords(run, {}, [&run](std::string& bytes, const AddressRecord& record) {
    AppendAscLine(bytes, record, run.ascFields);
  });
}

// A CSV file whose items are separated by commas (or tabs) unless its header shows another
// separator; its export separates them by that one.
template <char kSeparator>
int ReadCsv(TextReader& file, const FormatImport& import) {
  CsvRecordReader reader(kSeparator);
  bool header = false;
  try {
    header = reader.ReadHeader(file, import.log);
  } catch (const PlatformFailure& failure) {
    import.log.Stop(ImportStop::unreadableFile, failure.what(), 0);
  }
  return header ? Append(file, reader, import, kEveryRecord) : 0;
}

template <char kSeparator>
void WriteCsv(const FormatExport& run) {
  const ExchangeText text;
  std::string header;
  AppendCsvHeader(header, kSeparator);
  WriteRecords(run, std::move(header), [&text](std::string& bytes, const AddressRecord& record) {
    AppendCsvRecord(bytes, record, text.Utf8(), nullptr, kSeparator);
  });
}

int ReadVcf(TextReader& file, const FormatImport& import) {
  VCardRecordReader reader;
  return Append(file, reader, import,
                [&import](const VCardRecordReader& cards, const AddressRecord& record) {
                  return !import.leaveOut || !import.leaveOut(cards, record);
                });
}

void WriteVcf(const FormatExport& run) {
  const ExchangeText text;
  VCardWriter cards(text);
  WriteRecords(run, {}, [&cards](std::string& bytes, const AddressRecord& record) {
    cards.Append(bytes, record);
  });
}

// Says so when the import guessed the file's text to be Windows-1252, and on which lines it took
// bytes of a UTF-8 file as Windows-1252. Valid UTF-8, the text ORBECK writes, is not a guess.
void NoteCodeset(const TextReader& file, ImportLog& log) {
  const CodesetFinding& finding = file.codesetFinding();
  if (finding.guessed && file.codeset() == TextCodeset::windows1252) {
    log.Note("the text is not UTF-8 and has no byte-order mark: read as Windows-1252", 0);
  }
  if (finding.strayLineCount == 0) return;
  std::string lines;
  for (long line : finding.strayLines) {
    lines += (lines.empty() ? "" : ", ") + std::to_string(line);
  }
  const long more = finding.strayLineCount - static_cast<long>(finding.strayLines.size());
  if (more > 0) lines += " and " + std::to_string(more) + " more";
  log.Note(std::string("bytes that are not UTF-8 read as Windows-1252, on line") +
               (finding.strayLineCount > 1 ? "s " : " ") + lines,
           0);
}

}  // namespace

constexpr std::array<ExchangeFormatRow, 4> kExchangeFormats = {{
    // The line, block and shading characters of code page 437 are left out of the .ASC's UTF-8
    // test: they are what its own bytes spell by chance (╚╝ is C8 BC, "ȼ" in UTF-8).
    {ExchangeFormat::asc, "asc", {IsCp437TextCharacter, false},
     "the ASCII exchange file of \"M - Export to ASCII file\": code page 437 (IBM 437),\n"
     "the field set ORBECK.CFG asks for",
     ReadAsc, WriteAsc},
    {ExchangeFormat::csv, "csv", {nullptr, true},
     "CSV (RFC 4180) in UTF-8, a header line naming the twelve fields", ReadCsv<','>,
     WriteCsv<','>},
    {ExchangeFormat::tsv, "tsv", {nullptr, true},
     "CSV with tabs for commas (tab-separated values), as .csv otherwise", ReadCsv<'\t'>,
     WriteCsv<'\t'>},
    {ExchangeFormat::vcf, "vcf", {nullptr, true}, "vCard 3.0 in UTF-8, one card per record",
     ReadVcf, WriteVcf},
}};
static_assert(
    [] {
      for (std::size_t i = 0; i < kExchangeFormats.size(); ++i) {
        if (static_cast<std::size_t>(kExchangeFormats[i].format) != i) return false;
      }
      return true;
    }(),
    "FormatRow finds a format's row at its place: a row each, in the order of ExchangeFormat");

std::optional<ExchangeFormat> FormatOfName(std::string_view name) {
  // Compared letter by letter, nothing copied: a folder's every file name is asked.
  for (const ExchangeFormatRow& row : kExchangeFormats) {
    if (std::ranges::equal(name, row.name, {}, UpperAsciiLetter, UpperAsciiLetter)) {
      return row.format;
    }
  }
  return std::nullopt;
}

std::optional<ExchangeFormat> FormatOfFileName(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  return FormatOfName(name.substr(dot + 1));
}

void WriteExchange(const BookFile& book, int totalRecords, ExchangeFormat format,
                   AscFieldSet ascFields, const std::function<void(std::string_view)>& write,
                   const std::function<void(int)>& progress) {
  FormatRow(format).write({book, totalRecords, ascFields, write, progress});
}

void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, AscFieldSet ascFields,
                        const std::function<void(int)>& progress) {
  ReplacementFile file(ResolveReplaceTarget(fileName));
  WriteExchange(book, totalRecords, format, ascFields,
                [&file](std::string_view bytes) { file.Write(bytes); }, progress);
  file.Commit();
}

int AppendExchangeRecords(TextReader& file, ExchangeFormat format, AscFieldSet ascFields,
                          const ExchangeText& text, BookAppender& appender, int firstNumber,
                          const LeaveOutCard& leaveOut, const std::function<void(int)>& progress,
                          ImportLog& log) {
  file.SkipByteOrderMark();
  const int imported = FormatRow(format).read(
      file, {text, ascFields, appender, firstNumber, leaveOut, progress, log});
  NoteCodeset(file, log);
  return imported;
}

ImportResult ImportExchange(TextReader& file, ExchangeFormat format, AscFieldSet ascFields,
                            BookFile& book, int totalRecords,
                            const std::function<void(int)>& progress) {
  ImportLog log;
  ImportResult result;
  BookAppender appender(book, totalRecords + 1);
  const ExchangeText text;
  result.imported = AppendExchangeRecords(file, format, ascFields, text, appender,
                                          totalRecords + 1, {}, progress, log);
  appender.Flush();
  result.stop = log.stop();
  result.leftOut = log.leftOut();
  result.messages = log.Messages();
  return result;
}

ImportResult ImportExchangeFile(const std::string& fileName, ExchangeFormat format,
                                AscFieldSet ascFields, BookFile& book, int totalRecords,
                                const std::function<void(int)>& progress) {
  std::optional<TextReader> file;
  try {
    file.emplace(TextReader::Open(fileName, CodesetRuleOf(format)));
  } catch (const PlatformFailure& failure) {
    ImportLog log;
    log.Stop(ImportStop::unreadableFile, failure.what(), 0);
    ImportResult result;
    result.stop = log.stop();
    result.messages = log.Messages();
    return result;
  }
  return ImportExchange(*file, format, ascFields, book, totalRecords, progress);
}

}  // namespace orbeck
