// The import of an exchange file into a book, as the import verb runs it: an .ASC, CSV,
// tab-separated or vCard file, or a folder holding the file as its one card file. Whatever the
// file holds, the import ends, the book holds totalRecords whole records, each unmarked and
// without a zero byte, and what the import reports counts what it wrote.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/book_file.h"
#include "exchange/card_folder.h"
#include "exchange/exchange_file.h"
#include "fuzz_support.h"

namespace {

struct Source {
  orbeck::ExchangeFormat format;
  const char* fileName;
  bool inFolder;  // a card folder holding the file
};

// Picked by the input's first byte, in this order.
constexpr Source kSources[] = {
    {orbeck::ExchangeFormat::csv, "FUZZ.CSV", false},
    {orbeck::ExchangeFormat::vcf, "FUZZ.VCF", false},
    {orbeck::ExchangeFormat::tsv, "FUZZ.TSV", false},
    {orbeck::ExchangeFormat::asc, "FUZZ.ASC", false},
    {orbeck::ExchangeFormat::vcf, "cards/card.vcf", true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbeck;
  if (size == 0) return 0;
  fuzz::EnterScratchDirectory();
  // The first byte picks the source (and, past the sources, the .ASC field set); the rest is
  // the file.
  const Source& source = kSources[data[0] % std::size(kSources)];
  const AscFieldSet ascFields =
      (data[0] / std::size(kSources)) % 2 == 0 ? AscFieldSet::twelveFields : AscFieldSet::nineFields;
  std::filesystem::remove_all("cards");
  if (source.inFolder) std::filesystem::create_directory("cards");
  fuzz::WriteWholeFile(source.fileName, fuzz::AsText(data + 1, size - 1));
  std::filesystem::remove("FUZZ.ORK");

  BookFile book;
  book.Open("FUZZ.ORK");
  const ImportResult result =
      source.inFolder ? ImportCardFolder("cards", book, 0)
                      : ImportExchangeFile(source.fileName, source.format, ascFields, book, 0);
  fuzz::CheckImportedBook(book, "FUZZ.ORK", result.imported);
  FUZZ_CHECK(result.leftOut >= 0);
  book.Close();
  return 0;
}
