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
    file.emplace(TextReader::Open(fileName));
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
  result.stop = log.stop();
  result.messages = log.Messages();
  return result;
}

}  // namespace orbeck
