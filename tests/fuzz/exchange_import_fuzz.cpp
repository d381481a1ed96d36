// The import of a comma-separated or vCard file into a book, as the import verb runs it:
// whatever the file holds, the import ends, the book holds totalRecords whole records, each
// unmarked and without a zero byte, and what the import reports counts what it wrote.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/book_file.h"
#include "fuzz_support.h"
#include "exchange/exchange_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbeck;
  if (size == 0) return 0;
  fuzz::EnterScratchDirectory();
  // The first byte picks the format; the rest is the file.
  const bool vcard = (data[0] & 1) != 0;
  const std::string fileName = vcard ? "FUZZ.VCF" : "FUZZ.CSV";
  fuzz::WriteWholeFile(fileName, fuzz::AsText(data + 1, size - 1));
  std::filesystem::remove("FUZZ.ORK");

  BookFile book;
  book.Open("FUZZ.ORK");
  const ImportResult result =
      ImportExchangeFile(fileName, vcard ? ExchangeFormat::vcf : ExchangeFormat::csv,
                         AscFieldSet::twelveFields, book, 0);
  fuzz::CheckImportedBook(book, "FUZZ.ORK", result.imported);
  book.Close();
  return 0;
}
