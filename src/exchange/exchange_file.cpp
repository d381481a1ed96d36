#include "exchange/exchange_file.h"

#include <algorithm>

#include "core/book_file.h"
#include "exchange/csv_format.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "platform/failure.h"
#include "platform/record_file.h"
#include "platform/replace_target.h"
#include "platform/text_reader.h"

namespace orbeck {
namespace {

// The lines are gathered and handed to the file this many bytes at a time.
constexpr std::size_t kExportWriteSize = 1 << 16;

template <typename Reader>
ImportResult Import(TextReader& file, Reader& reader, const ExchangeText& text, BookFile& book,
                    int totalRecords, const std::function<void(int)>& progress, ImportLog& log) {
  ImportResult result;
  BookAppender appender(book, totalRecords + 1);
  AddressRecord record;
  while (!log.stopped()) {
    if (totalRecords + result.imported >= kMaxRecords) {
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
    appender.Append(record);
    ++result.imported;
    if (progress) progress(result.imported);
  }
  appender.Flush();
  return result;
}

// An .ASC is code page 437, as ORBECK writes it, unless it is marked as UTF-8 or is valid
// UTF-8 of letters and signs code page 437 has: the line, block and shading characters it
// also has are what its own bytes spell by chance (╚╝ is C8 BC, "ȼ" in UTF-8). A CSV or vCard
// file of another program is UTF-8, else Windows-1252.
CodesetRule CodesetRuleOf(ExchangeFormat format) {
  if (format == ExchangeFormat::asc) return {IsCp437TextCharacter, false};
  return {nullptr, true};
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

void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, ExchangeForm form,
                        const std::function<void(int)>& progress) {
  const ExchangeText text;
  ReplacementFile file(ResolveReplaceTarget(fileName));
  std::string bytes;
  if (format == ExchangeFormat::csv) AppendCsvHeader(bytes);
  std::vector<std::uint64_t> uidHashes;
  WalkBookBlocks(book, totalRecords, [&](int first, std::span<const AddressRecord> block) {
    if (format == ExchangeFormat::vcf) VCardUidHashes(block, first, uidHashes);
    for (std::size_t i = 0; i < block.size(); ++i) {
      const int number = first + static_cast<int>(i);
      if (progress) progress(number);
      switch (format) {
        case ExchangeFormat::asc:
          AppendExchangeLine(bytes, block[i], form);
          break;
        case ExchangeFormat::csv:
          AppendCsvRecord(bytes, block[i], text);
          break;
        case ExchangeFormat::vcf:
          AppendVCard(bytes, block[i], number, uidHashes[i], text);
          break;
      }
      if (bytes.size() >= kExportWriteSize) {
        file.Write(bytes);
        bytes.clear();
      }
    }
    return true;
  });
  file.Write(bytes);
  file.Commit();
}

ImportResult ImportExchangeFile(const std::string& fileName, ExchangeFormat format,
                                ExchangeForm form, BookFile& book, int totalRecords,
                                const std::function<void(int)>& progress) {
  ImportLog log;
  ImportResult result;
  const ExchangeText text;
  std::optional<TextReader> file;
  try {
    file.emplace(TextReader::Open(fileName, CodesetRuleOf(format)));
    file->SkipByteOrderMark();
  } catch (const PlatformFailure& failure) {
    log.Stop(ImportStop::unreadableFile, failure.what(), 0);
  }
  if (!log.stopped()) {
    switch (format) {
      case ExchangeFormat::asc: {
        AscRecordReader reader(form);
        result = Import(*file, reader, text, book, totalRecords, progress, log);
        break;
      }
      case ExchangeFormat::csv: {
        CsvRecordReader reader;
        bool header = false;
        try {
          header = reader.ReadHeader(*file, log);
        } catch (const PlatformFailure& failure) {
          log.Stop(ImportStop::unreadableFile, failure.what(), 0);
        }
        if (header) result = Import(*file, reader, text, book, totalRecords, progress, log);
        break;
      }
      case ExchangeFormat::vcf: {
        VCardRecordReader reader;
        result = Import(*file, reader, text, book, totalRecords, progress, log);
        break;
      }
    }
  }
  if (file) NoteCodeset(*file, log);
  result.stop = log.stop();
  result.messages = log.Messages();
  return result;
}

}  // namespace orbeck
