// The import of a whole file into a book: whatever the file holds, the command ends (with a
// notice or none), the book holds totalRecords whole records, and each imported record is
// unmarked and blank-padded, without a zero byte.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/program.h"
#include "fuzz_support.h"
#include "output/exchange_commands.h"
#include "platform/failure.h"
#include "platform/headless/headless_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbeck;
  if (size == 0) return 0;
  fuzz::EnterScratchDirectory();
  // The first byte picks the field set: YES, NO, or neither (which the import refuses).
  const char* fieldSets[] = {"YES", "NO", "MAYBE", "yes"};
  fuzz::WriteWholeFile("FUZZ.ASC", fuzz::AsText(data + 1, size - 1));
  std::filesystem::remove("FUZZ.ORK");

  Program program;
  program.config = {"305", "COM1:", fieldSets[data[0] & 3]};
  program.bookFileName = "FUZZ.ORK";
  OpenBook(program);
  HeadlessPlatform platform;
  platform.AddKeys("FUZZ\r");
  try {
    ImportAscii(program, platform);
  } catch (const PlatformFailure& failure) {
    // The item reader's end of file, as on DOS; the records read before it stay.
    FUZZ_CHECK(*failure.what() != '\0');
  }
  FUZZ_CHECK(platform.keysLeft() == 0);
  fuzz::CheckImportedBook(program.book, "FUZZ.ORK", program.totalRecords);
  FUZZ_CHECK(program.currentRecord == (program.totalRecords == 0 ? 0 : 1));
  program.book.Close();
  return 0;
}
