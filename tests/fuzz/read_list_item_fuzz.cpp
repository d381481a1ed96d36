// ReadListItem over any file: every read either yields an item or is the failure "Input past
// end of file" at the end, each item uses at least one character, and no item holds a zero
// byte or the Ctrl-Z that ends the file.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/files/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbeck;
  if (size == 0) return 0;
  fuzz::EnterScratchDirectory();
  // The first byte picks the reading of ORBECK.CFG (a LF ends an item) or of the import.
  const bool lineFeedEndsItem = (data[0] & 1) != 0;
  const std::string_view contents = fuzz::AsText(data + 1, size - 1);
  fuzz::WriteWholeFile("ITEMS.TXT", contents);

  TextReader file = TextReader::Open("ITEMS.TXT");
  std::size_t items = 0;
  while (!file.AtEnd()) {
    std::string item = file.ReadListItem(lineFeedEndsItem);
    FUZZ_CHECK(item.find('\0') == std::string::npos);
    FUZZ_CHECK(item.find('\x1a') == std::string::npos);
    FUZZ_CHECK(++items <= contents.size());
  }
  bool failedAtEnd = false;
  try {
    file.ReadListItem(lineFeedEndsItem);
  } catch (const PlatformFailure& failure) {
    failedAtEnd = std::string(failure.what()) == "Input past end of file";
  }
  FUZZ_CHECK(failedAtEnd);
  return 0;
}
