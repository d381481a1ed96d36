/*
 * Measures how fast a full book is exported to an exchange file and imported again, next to plain
 * reads and writes of the same bytes. Every benchmark first calls Book(), directly or through
 * ExportedBook(), because that builds the shared book once and makes its directory the current
 * one, where the bare file names used here are found. The benchmarks that need FULL.ASC export it
 * themselves before their timed loop, so each can run alone under a filter. Prompts are answered
 * by keys queued on a headless platform.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/book_file.h"
#include "app/run_program.h"
#include "core/program.h"
#include "output/ascii_exchange.h"
#include "platform/headless_platform.h"
#include "platform/record_file.h"

namespace orbeck {
namespace {

// A working directory of its own holding a full book (kMaxRecords records) and its export.
class FullBook {
 public:
  FullBook() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orbeck-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    BookFile book;
    book.Open("FULL.ORK");
    // Record numbers start at 1, so the last one written is kMaxRecords itself.
    for (int n = 1; n <= kMaxRecords; ++n) book.Write(n, Sample(n));
  }
  ~FullBook() {
    // Leaves the directory before removing it, so that the process does not stay in a deleted one.
    std::filesystem::current_path(dir_.parent_path());
    std::filesystem::remove_all(dir_);
  }

  static std::string ReadAll(const std::string& name) {
    std::string bytes(std::filesystem::file_size(name), '\0');
    std::ifstream in(name, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

 private:
  static AddressRecord Sample(int n) {
    std::string id = std::to_string(n);
    AddressRecord record;
    record.Store(Field::deleteMark, "");
    record.Store(Field::category, "Customers");
    record.Store(Field::firstName, "First" + id);
    record.Store(Field::lastName, "Lastname" + id);
    record.Store(Field::middleInitial, "Q");
    record.Store(Field::address, id + " Long Street Name Avenue");
    record.Store(Field::city, "Springfield");
    record.Store(Field::state, "FL");
    record.Store(Field::zipCode, "331011234");
    // The last four digits run from 1000 to 9999, so the number always has ten digits: n = 1 gives
    // 3055551001, and n = 9000 wraps to 3055551000.
    record.Store(Field::phone1, "305555" + std::to_string(1000 + n % 9000));
    record.Store(Field::phone2, "2125550000");
    record.Store(Field::comment1, "A comment of some length, " + id);
    record.Store(Field::comment2, "");
    return record;
  }

  std::filesystem::path dir_;
};

// The static is built on the first call and destroyed at normal exit. Calling this ahead of the
// timed loop keeps the building of the book out of the figures.
FullBook& Book() {
  static FullBook book;
  return book;
}

Program ProgramOn(const std::string& bookName) {
  Program program = NewProgram();
  program.config.exportAllFields = "YES";
  program.bookFileName = bookName;
  // Opens the book by the name in program, so bookFileName has to be set first.
  OpenBook(program);
  return program;
}

// The full book, and FULL.ASC exported from it.
void ExportedBook() {
  Book();
  Program program = ProgramOn("FULL.ORK");
  HeadlessPlatform platform;
  platform.AddKeys("full\r");
  ExportAscii(program, platform);
}

void BM_ExportFullBook(benchmark::State& state) {
  Book();
  Program program = ProgramOn("FULL.ORK");
  for (auto _ : state) {
    // Each export uses up its queued keys, so every iteration needs a new platform.
    HeadlessPlatform platform;
    platform.AddKeys("full\r");
    ExportAscii(program, platform);
  }
  // The size is taken after the loop, when the export has surely been written.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(
                                                   std::filesystem::file_size("FULL.ASC")));
}
// Real time is used because waiting for the disk takes no processor time and would otherwise go
// uncounted.
BENCHMARK(BM_ExportFullBook)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes written and made durable in one go, as the export does at its end.
void BM_WriteExportBytesInOneGo(benchmark::State& state) {
  ExportedBook();
  const std::string bytes = FullBook::ReadAll("FULL.ASC");
  for (auto _ : state) {
    ReplacementFile file("FLOOR.ASC");
    file.Write(bytes);
    file.Commit();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteExportBytesInOneGo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportFullFile(benchmark::State& state) {
  ExportedBook();
  for (auto _ : state) {
    state.PauseTiming();
    // The previous iteration's Program is already destroyed here, so the book is not removed under
    // an open one, and each import starts without an INTO.ORK.
    std::filesystem::remove("INTO.ORK");
    Program program = ProgramOn("INTO.ORK");
    HeadlessPlatform platform;
    platform.AddKeys("full\r");
    state.ResumeTiming();
    ImportAscii(program, platform);
    // A partial import would look like a fast one, so it is reported as an error instead of a
    // time.
    if (program.totalRecords != kMaxRecords) state.SkipWithError("import incomplete");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(
                                                   std::filesystem::file_size("FULL.ASC")));
}
BENCHMARK(BM_ImportFullFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the exchange file read in one go, and the book's bytes written in one go.
void BM_ReadImportBytesInOneGo(benchmark::State& state) {
  ExportedBook();
  const std::string book = FullBook::ReadAll("FULL.ORK");
  for (auto _ : state) {
    std::string text = FullBook::ReadAll("FULL.ASC");
    // Keeps the compiler from treating the text as unused.
    benchmark::DoNotOptimize(text.data());
    // The stream closes at the end of the loop body, so its last flush is timed too; nothing is
    // synced.
    std::ofstream out("FLOOR.ORK", std::ios::binary | std::ios::trunc);
    out.write(book.data(), static_cast<std::streamsize>(book.size()));
  }
}
BENCHMARK(BM_ReadImportBytesInOneGo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbeck
