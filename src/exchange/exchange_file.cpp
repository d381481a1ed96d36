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
namespace {

// The lines are gathered and handed to the file this many bytes at a time.
constexpr std::size_t kExportWriteSize = 1 << 16;

// Appends the records reader reads, each that take(reader, record) lets through, numbered from
// firstNumber on; returns how many.
template <typename Reader, typename Take>
int Append(TextReader& file, Reader& reader, const ExchangeText& text, BookAppender& appender,
           int firstNumber, const std::function<void(int)>& progress, ImportLog& log, Take take) {
  int imported = 0;
  AddressRecord record;
  while (!log.stopped()) {
    if (firstNumber + imported > kMaxRecords) {
      if (!file.AtEnd()) {
        log.Stop(ImportStop::bookFull,
                 "the book is full: " + std::to_string(kMaxRecords) + " records", file.line());
      }
      break;
    }
    bool more = false;
    try {
      more = reader.Next(file, text, record, log);
    } catch (const PlatformFailure& failure) {
      log.Stop(ImportStop::unreadableFile, failure.what(), 0);
    }
    if (!more) break;
    if (!take(reader, record)) continue;
    appender.Append(record);
    ++imported;
    if (progress) progress(imported);
  }
  return imported;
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

// The line, block and shading characters of code page 437 are left out of the .ASC's UTF-8
// test: they are what its own bytes spell by chance (╚╝ is C8 BC, "ȼ" in UTF-8).
CodesetRule CodesetRuleOf(ExchangeFormat format) {
  if (format == ExchangeFormat::asc) return {IsCp437TextCharacter, false};
  return {nullptr, true};
}

std::optional<ExchangeFormat> FormatOfFileName(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string extension = UpperAscii(name.substr(dot + 1));
  if (extension == "ASC") return ExchangeFormat::asc;
  if (extension == "CSV") return ExchangeFormat::csv;
  if (extension == "VCF") return ExchangeFormat::vcf;
  return std::nullopt;
}

void WriteExchange(const BookFile& book, int totalRecords, ExchangeFormat format,
                   ExchangeForm form, const std::function<void(std::string_view)>& write,
                   const std::function<void(int)>& progress) {
  const ExchangeText text;
  VCardWriter cards(text);
  std::string bytes;
  if (format == ExchangeFormat::csv) AppendCsvHeader(bytes);
  WalkBook(book, totalRecords, [&](int number, const AddressRecord& record) {
    if (progress) progress(number);
    switch (format) {
      case ExchangeFormat::asc:
        AppendExchangeLine(bytes, record, form);
        break;
      case ExchangeFormat::csv:
        AppendCsvRecord(bytes, record, text.Utf8());
        break;
      case ExchangeFormat::vcf:
        cards.Append(bytes, record);
        break;
    }
    if (bytes.size() >= kExportWriteSize) {
      write(bytes);
      bytes.clear();
    }
    return true;
  });
  write(bytes);
}

void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, ExchangeForm form,
                        const std::function<void(int)>& progress) {
  ReplacementFile file(ResolveReplaceTarget(fileName));
  WriteExchange(book, totalRecords, format, form,
                [&file](std::string_view bytes) { file.Write(bytes); }, progress);
  file.Commit();
}

namespace {

int AppendRecordsOfFormat(TextReader& file, ExchangeFormat format, ExchangeForm form,
                          const ExchangeText& text, BookAppender& appender, int firstNumber,
                          const std::function<bool(const VCardRecordReader&, const AddressRecord&)>& leaveOut,
                          const std::function<void(int)>& progress, ImportLog& log) {
  auto every = [](const auto&, const AddressRecord&) { return true; };
  switch (format) {
    case ExchangeFormat::asc: {
      AscRecordReader reader(form);
      return Append(file, reader, text, appender, firstNumber, progress, log, every);
    }
    case ExchangeFormat::csv: {
      CsvRecordReader reader;
      bool header = false;
      try {
        header = reader.ReadHeader(file, log);
      } catch (const PlatformFailure& failure) {
        log.Stop(ImportStop::unreadableFile, failure.what(), 0);
      }
      return header ? Append(file, reader, text, appender, firstNumber, progress, log, every) : 0;
    }
    case ExchangeFormat::vcf: {
      VCardRecordReader reader;
      return Append(file, reader, text, appender, firstNumber, progress, log,
                    [&leaveOut](const VCardRecordReader& cards, const AddressRecord& record) {
                      return !leaveOut || !leaveOut(cards, record);
                    });
    }
  }
  return 0;
}

}  // namespace

int AppendExchangeRecords(TextReader& file, ExchangeFormat format, ExchangeForm form,
                          const ExchangeText& text, BookAppender& appender, int firstNumber,
                          const std::function<bool(const VCardRecordReader&, const AddressRecord&)>& leaveOut,
                          const std::function<void(int)>& progress, ImportLog& log) {
  file.SkipByteOrderMark();
  const int imported = AppendRecordsOfFormat(file, format, form, text, appender, firstNumber,
                                             leaveOut, progress, log);
  NoteCodeset(file, log);
  return imported;
}

ImportResult ImportExchange(TextReader& file, ExchangeFormat format, ExchangeForm form,
                            BookFile& book, int totalRecords,
                            const std::function<void(int)>& progress) {
  ImportLog log;
  ImportResult result;
  BookAppender appender(book, totalRecords + 1);
  const ExchangeText text;
  result.imported = AppendExchangeRecords(file, format, form, text, appender, totalRecords + 1,
                                          {}, progress, log);
  appender.Flush();
  result.stop = log.stop();
  result.messages = log.Messages();
  return result;
}

ImportResult ImportExchangeFile(const std::string& fileName, ExchangeFormat format,
                                ExchangeForm form, BookFile& book, int totalRecords,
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
  return ImportExchange(*file, format, form, book, totalRecords, progress);
}

}  // namespace orbeck
