/*
 * Writes the records of a book to a file as exchange lines, CSV or vCards. Each block's records
 * are appended to one buffer, which goes to the file whenever it is large enough; what is left is
 * written after the walk, and Commit must come last.
 */
#include "exchange/exchange_export.h"

#include "core/book_file.h"
#include "exchange/csv_format.h"
#include "exchange/field_text.h"
#include "exchange/vcard_format.h"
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
  std::vector<std::uint64_t> uidHashes;
  WalkBookBlocks(book, totalRecords, [&](int first, std::span<const AddressRecord> block) {
    // Filled anew for each block before its records are written, as the hashes are looked up by
    // place in the block, not by record number.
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
      // Tested after a whole record, so the buffer may pass 65536 bytes by part of one.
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

}  // namespace orbeck
