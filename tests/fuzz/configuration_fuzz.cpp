// ORBECK.CFG and the command line: any file either gives a configuration that passes every
// start-up check or is refused with a message; nothing else escapes.
#include <cstdint>
#include <string>

#include "core/configuration.h"
#include "core/program.h"
#include "fuzz_support.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbeck;
  if (size == 0) return 0;
  fuzz::EnterScratchDirectory();
  // The first byte gives the length of a command line taken from the bytes after it (0 to 15);
  // the rest is the file.
  const std::size_t argumentLength = std::min<std::size_t>(data[0] & 15, size - 1);
  const std::string argument(fuzz::AsText(data + 1, argumentLength));
  fuzz::WriteWholeFile("ORBECK.CFG", fuzz::AsText(data + 1 + argumentLength,
                                                  size - 1 - argumentLength));

  Program program;
  try {
    ReadConfiguration(program, CommandLineText({argument}));
  } catch (const ConfigurationError& error) {
    FUZZ_CHECK(*error.what() != '\0');
    return 0;
  } catch (const PlatformFailure& failure) {
    FUZZ_CHECK(*failure.what() != '\0');
    return 0;
  }
  FUZZ_CHECK(program.config.areaCode.size() == 3);
  FUZZ_CHECK(!program.config.commDevice.empty() && program.config.commDevice.back() == ':');
  const std::string& book = program.bookFileName;
  FUZZ_CHECK(book.size() >= 4 && book.size() <= 12 && book.ends_with(".ORK"));
  FUZZ_CHECK(book.find('.') == book.size() - 4);
  return 0;
}
