#include "exchange/exchange_file.h"

#include <algorithm>

#include "core/book_file.h"
#include "exchange/csv_format.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "platform/failure.h"
#include "platform/text_reader.h"

namespace orbeck {
namespace {

// Reads the records of an .ASC file: one per line, its items in the order of the form's fields.
// A short line leaves the fields it lacks blank; a long one's extra items are ignored.
class AscRecordReader {
 public:
  explicit AscRecordReader(ExchangeForm form) : form_(form) {}

  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log) {
    if (!file.ReadRow(row_)) return false;
    TextRow& row = row_;
    if (row.quoteUnclosed) {
      log.Stop(ImportStop::damagedRecord, "a quoted item runs to the end of the file: record not imported", row.line);
      return false;
    }
    // Every field blank, as an empty or missing item leaves it; then the items that hold text.
    record.bytes.fill(' ');
    const std::size_t items = row.items.size();
    std::size_t item = 0;
    for (const FieldInfo& info : kFields) {
      if (!Carries(form_, info.field)) continue;
      if (item < items && !row.items[item].empty()) {
        const std::string_view value = text.FromFile(row.items[item], file.codeset(), converted_);
        if (IsPhone(info.field)) {
          StoreExchangeItem(record, info.field, value);
        } else {
          CopyIntoBlankField(record, info.field, value);  // what StoreExchangeItem does here
        }
      }
      ++item;
    }
    if (row.items.size() + row.extraItems > item) {
      log.Note("more items than the " + std::to_string(item) + " fields: extra items ignored",
               row.line);
    }
    return true;
  }

 private:
  ExchangeForm form_;
  TextRow row_;  // reused from one record to the next
  std::string converted_;  // an item of a UTF-8 file, in code page 437
};

template <typename Reader>
ImportResult Import(TextReader& file, Reader& reader, const ExchangeText& text, BookFile& book,
                    int totalRecords, const std::function<void(int)>& progress, ImportLog& log) {
  ImportResult result;
  BookAppender appender(book, totalRecords + 1);
  AddressRecord record;
  while (!log.stopped()) {
    if (totalRecords + result.imported >= kMaxRecords) {
      if (!file.AtEnd()) log.Stop(ImportStop::bookFull, "the book is full: 32767 records", file.line());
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
