/*
 * Exports a book as one ASC, CSV or vCard file. Each record the walk hands over is appended as
 * text to one buffer, which goes to the replacement file in blocks, and the file is committed
 * after the last block.
 */
#include "output/exchange_export.h"

#include "core/book_file.h"
#include "output/csv_exchange.h"
#include "output/exchange_text.h"
#include "output/vcard_exchange.h"
#include "platform/record_file.h"
#include "platform/replace_target.h"

namespace orbeck {

// The lines are gathered and handed to the file this many bytes at a time.
constexpr std::size_t kExportWriteSize = 1 << 16;

void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, ExchangeForm form,
                        const std::function<void(int)>& progress) {
  const ExchangeText text;
  ReplacementFile file(ResolveReplaceTarget(fileName));
  std::string bytes;
  if (format == ExchangeFormat::csv) AppendCsvHeader(bytes);
  WalkBook(book, totalRecords, [&](int number, const AddressRecord& record) {
    if (progress) progress(number);
    switch (format) {
      case ExchangeFormat::asc:
        AppendExchangeLine(bytes, record, form);
        break;
      case ExchangeFormat::csv:
        AppendCsvRecord(bytes, record, text);
        break;
      case ExchangeFormat::vcf:
        AppendVCard(bytes, record, number, text);
        break;
    }
    // Tested between records, so a block ends with a whole record and may run past 65536 bytes.
    if (bytes.size() >= kExportWriteSize) {
      file.Write(bytes);
      bytes.clear();
    }
    return true;
  });
  // Writes the remainder, which for an empty CSV export is the header alone, before the commit.
  file.Write(bytes);
  file.Commit();
}

}  // namespace orbeck
