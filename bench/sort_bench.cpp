/*
 * Times the sorting of a full book by last name and, for comparison, the reading and rewriting of
 * the same book. FullBook makes the records once in memory; Reset writes them to disk and Open
 * opens that file as a Program. Each iteration calls Reset and then Open with the clock stopped,
 * so that the timed part starts from the unsorted book and not from the result of the iteration
 * before.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "app/run_program.h"
#include "core/program.h"
#include "platform/file_system.h"
#include "platform/headless_platform.h"
#include "platform/record_file.h"
#include "records/sort_book.h"

namespace orbeck {
namespace {

// A full book in a directory of its own under the system's temporary directory.
class FullBook {
 public:
  FullBook() {
    // This seed only names the directory; the records come from the fixed seed below.
    std::random_device seed;
    dir_ = std::filesystem::temp_directory_path() / ("orbeck-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "BIG.ORK").string();
    std::mt19937 random(7);
    const std::string_view names[] = {"Smith", "Jones", "Brown", "Lee", "Garcia", "Miller",
                                      "Davis", "Wilson", "Moore", "Taylor", "Clark", "Young"};
    for (int i = 0; i < kMaxRecords; ++i) {
      AddressRecord record;
      record.Store(Field::firstName, "First" + std::to_string(random() % 5000));
      // Twelve names with 900 endings give at most 10,800 last names, so a full book of 32,767
      // records must repeat some of them.
      record.Store(Field::lastName, std::string(names[random() % 12]) + std::to_string(random() % 900));
      record.Store(Field::city, "Springfield");
      bytes_.append(record.bytes.data(), record.bytes.size());
    }
  }
  ~FullBook() { std::filesystem::remove_all(dir_); }

  void Reset() const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    // The stream is closed at the end of this function, which puts all the bytes in the file
    // before Open reads it.
    out << bytes_;
  }
  Program Open() const {
    Program program = NewProgram();
    program.bookFileName = path_;
    OpenBook(program);
    return program;
  }

 private:
  std::filesystem::path dir_;
  std::string path_;
  std::string bytes_;
};

void BM_SortFullBookByLastName(benchmark::State& state) {
  FullBook book;
  HeadlessPlatform platform;
  for (auto _ : state) {
    state.PauseTiming();
    book.Reset();
    Program program = book.Open();
    state.ResumeTiming();
    SortBook(program, platform, 2);
  }
}
BENCHMARK(BM_SortFullBookByLastName)->Unit(benchmark::kMillisecond);

// The floor: reading the same book record by record and writing it back unchanged through a
// replacement file, with no sort between.
void BM_ReadAndRewriteFullBook(benchmark::State& state) {
  FullBook book;
  for (auto _ : state) {
    state.PauseTiming();
    book.Reset();
    Program program = book.Open();
    state.ResumeTiming();
    std::vector<AddressRecord> records;
    // Reserving the full count keeps the vector from growing, and copying its records, while the
    // clock runs.
    records.reserve(static_cast<std::size_t>(program.totalRecords));
    for (int number = 1; number <= program.totalRecords; ++number) {
      records.push_back(program.book.Read(number));
    }
    ReplacementFile replacement(ResolveFileName(program.bookFileName));
    for (const AddressRecord& record : records) {
      replacement.Write(std::string_view(record.bytes.data(), record.bytes.size()));
    }
    // The book takes over the file that Commit returns, so the rewritten book is the one left
    // open.
    program.book.Adopt(RecordFile(replacement.Commit()));
  }
}
BENCHMARK(BM_ReadAndRewriteFullBook)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbeck
