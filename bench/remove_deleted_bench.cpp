#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/run_program.h"
#include "core/program.h"
#include "records/remove_deleted.h"
#include "platform/headless_platform.h"

namespace orbeck {
namespace {

// Removing every other record of a full book of 32,767 records: the whole book is read and the
// kept half written to the replacement file, flushed and renamed.
void BM_RemoveDeletedRecordsFullBook(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "orbeck-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string book = dir + "/FULL.ORK";
  AddressRecord kept;
  kept.Store(Field::firstName, "Kept");
  AddressRecord marked = kept;
  marked.Store(Field::deleteMark, "***");
  HeadlessPlatform platform;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::ofstream out(book, std::ios::binary | std::ios::trunc);
      for (int i = 0; i < kMaxRecords; ++i) {
        out.write((i % 2 ? marked : kept).bytes.data(), kRecordSize);
      }
    }
    Program program = NewProgram();
    program.bookFileName = book;
    OpenBook(program);
    state.ResumeTiming();
    RemoveDeletedRecords(program, platform);
    benchmark::DoNotOptimize(program.totalRecords);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RemoveDeletedRecordsFullBook)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace orbeck
