/*
 * Times the printing of a full book as a listing, as a listing of one category and as labels.
 * FullPrintBook writes the book to disk once, ahead of the timed loop, and PrintFullBook runs the
 * print function given as its template argument against it. The print functions take the Program
 * as const, so one book serves all iterations, while a new HeadlessPlatform in each keeps the
 * printed output from piling up.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/book_file.h"
#include "app/run_program.h"
#include "core/program.h"
#include "output/labels.h"
#include "output/listings.h"
#include "platform/headless_platform.h"

namespace orbeck {
namespace {

// A full book (kMaxRecords records, two categories) open in a working directory of its own.
class FullPrintBook {
 public:
  FullPrintBook() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orbeck-print-bench-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so pattern must be a writable string and
    // dir_ can take the name only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    // The book name below is relative, so the working directory has to change before Open.
    std::filesystem::current_path(dir_);
    program.bookFileName = "FULL.ORK";
    program.book.Open(program.bookFileName);
    for (int n = 1; n <= kMaxRecords; ++n) {
      std::string id = std::to_string(n);
      AddressRecord record;
      record.Store(Field::category, n % 2 ? "Customers" : "Friends");
      record.Store(Field::firstName, "First" + id);
      record.Store(Field::lastName, "Lastname" + id);
      record.Store(Field::address, id + " Long Street Name Avenue");
      record.Store(Field::city, "Springfield");
      record.Store(Field::zipCode, "331011234");
      record.Store(Field::phone1, "3055551000");
      record.Store(Field::comment1, "A comment of some length, " + id);
      program.book.Write(n, record);
    }
    // The records went straight to the book file, so the program's own counters are set by hand.
    program.totalRecords = kMaxRecords;
    program.currentRecord = 1;
  }
  ~FullPrintBook() {
    // The book is closed and the process leaves dir_ before the directory is removed.
    program.book.Close();
    std::filesystem::current_path(dir_.parent_path());
    std::filesystem::remove_all(dir_);
  }

  Program program = NewProgram();

 private:
  std::filesystem::path dir_;
};

template <void (*Print)(const Program&, Platform&, std::string_view)>
void PrintFullBook(benchmark::State& state, const char* filter) {
  FullPrintBook book;
  for (auto _ : state) {
    HeadlessPlatform platform;
    Print(book.program, platform, filter);
    benchmark::DoNotOptimize(platform.printed.data());
  }
}

void BM_ListingOfAFullBook(benchmark::State& state) { PrintFullBook<PrintListing>(state, ""); }
void BM_ListingOfOneCategory(benchmark::State& state) {
  PrintFullBook<PrintListing>(state, "FRIENDS");
}
void BM_LabelsOfAFullBook(benchmark::State& state) { PrintFullBook<PrintLabels>(state, ""); }

BENCHMARK(BM_ListingOfAFullBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingOfOneCategory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsOfAFullBook)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbeck
