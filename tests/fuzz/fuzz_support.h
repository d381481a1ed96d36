#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/book_file.h"

// What the fuzz targets share. Each target is one LLVMFuzzerTestOneInput; built with
// -DORBECK_FUZZ=ON it is a libFuzzer binary, otherwise replay_main.cpp feeds it the committed
// corpus in the suite.

// Stops the run with the failed property: libFuzzer and the replay both report an abort.
#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

namespace orbeck::fuzz {

// Makes a fresh temporary directory the current one, once per process, and removes it when the
// process ends. The targets that need files write them there.
inline void EnterScratchDirectory() {
  static const bool entered = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbeck-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::current_path(dir.parent_path(), ignored);
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)entered;
}

inline void WriteWholeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// What an import may leave in the book in fileName: count whole records (as BookFile and the
// file's size both say), each unmarked and without a zero byte.
inline void CheckImportedBook(const BookFile& book, const std::string& fileName, int count) {
  FUZZ_CHECK(count >= 0 && count <= kMaxRecords);
  FUZZ_CHECK(book.RecordCount() == count);
  FUZZ_CHECK(std::filesystem::file_size(fileName) ==
             static_cast<std::uintmax_t>(count) * kRecordSize);
  for (int number = 1; number <= count; ++number) {
    AddressRecord record = book.Read(number);
    FUZZ_CHECK(!record.IsMarked());
    for (char byte : record.bytes) FUZZ_CHECK(byte != '\0');
  }
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace orbeck::fuzz
