#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace orbeck::fuzz
