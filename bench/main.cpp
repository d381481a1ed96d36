// make bench: each bulk command of ORBECK timed against the floor of the same work measured in
// the same run (the same bytes moved by one read and one write, with the same syncs), medians of
// several runs, each figure in a working directory of its own. Speed is asserted here only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_loop.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "records/remove_deleted.h"
#include "harness.h"
#include "presenting_platform.h"
#include "output/exchange_commands.h"
#include "exchange/exchange_file.h"
#include "output/labels.h"
#include "output/listings.h"
#include "platform/headless_platform.h"
#include "platform/key_codes.h"
#include "platform/system_printer.h"
#include "records/locate_record.h"
#include "records/sort_book.h"
#include "sample_books.h"

namespace orbeck::bench {
namespace {

constexpr int kFullBook = 32767;
constexpr int kQuarterBook = 8192;
constexpr int kRuns = 7;
// The figures of a few milliseconds, whose runs the machine's noise spreads widest, take more
// runs for their medians: they cost little.
constexpr int kShortRuns = 31;
constexpr const char* kBook = "BOOK.ORK";

// Prints through the Terminal platform's printer, as ORBECK_PRINTER names it.
class FilePrintingPlatform : public HeadlessPlatform {
 public:
  std::unique_ptr<PrinterJob> OpenPrinter() override { return OpenSystemPrinter(); }
};

Program ProgramOn(const std::string& name) {
  Program program;
  program.config.exportAllFields = "YES";
  program.bookFileName = name;
  OpenBook(program);
  return program;
}

// A command run on a freshly written book; work gets the open book and a platform holding keys.
Timing TimeOnBook(const std::string& bytes, std::string_view keys,
                  const std::function<void(Program&, HeadlessPlatform&)>& work,
                  const std::function<void()>& floor) {
  std::optional<Program> program;
  std::optional<HeadlessPlatform> platform;
  auto prepare = [&] {
    program.reset();
    WriteFile(kBook, bytes);
    program = ProgramOn(kBook);
    platform.emplace();
    platform->AddKeys(keys);
  };
  auto prepareFloor = [&] {
    program.reset();
    WriteFile(kBook, bytes);
  };
  return MedianPairMs(kRuns, {prepare, [&] { work(*program, *platform); }},
                      {prepareFloor, floor});
}

// Sorting ends with the replacement renamed over the book and the directory synced.
Timing Sort(int count, int sortKey) {
  WorkDir dir;
  return TimeOnBook(
      SampleBook(count), "",
      [&](Program& program, HeadlessPlatform& platform) { SortBook(program, platform, sortKey); },
      [] { WriteReplacement(kBook, FileBytes(kBook).view()); });
}

Timing RemoveDeleted(int count) {
  WorkDir dir;
  const std::string book = HalfMarkedBook(count);
  std::string kept;
  for (std::size_t at = 0; at < book.size(); at += 2 * kRecordSize) kept.append(book, at, kRecordSize);
  return TimeOnBook(
      book, "", [](Program& program, HeadlessPlatform& platform) {
        RemoveDeletedRecords(program, platform);
        program.book.Flush();
      },
      [&] {
        FileBytes{kBook};
        WriteReplacement(kBook, kept);
      });
}

// The export of every field to BOOK.ASC, replaced and synced.
std::string ExportedText(const std::string& book) {
  WriteFile(kBook, book);
  Program program = ProgramOn(kBook);
  HeadlessPlatform platform;
  platform.AddKeys("book\r");
  ExportAscii(program, platform);
  return ReadWhole("BOOK.ASC");
}

Timing Export(int count) {
  WorkDir dir;
  const std::string book = SampleBook(count);
  const std::string text = ExportedText(book);
  return TimeOnBook(
      book, "book\r", [](Program& program, HeadlessPlatform& platform) {
        ExportAscii(program, platform);
      },
      [&] {
        FileBytes{kBook};
        WriteReplacement("BOOK.ASC", text);
      });
}

Timing Import(int count) {
  WorkDir dir;
  const std::string book = SampleBook(count);
  ExportedText(book);
  std::optional<Program> program;
  std::optional<HeadlessPlatform> platform;
  auto prepare = [&] {
    program.reset();
    std::filesystem::remove("INTO.ORK");
    program = ProgramOn("INTO.ORK");
    platform.emplace();
    platform->AddKeys("book\r");
  };
  auto import = [&] {
    ImportAscii(*program, *platform);
    program->book.Flush();  // as the main loop does when the command ends
    if (program->totalRecords != count) throw std::runtime_error("import incomplete");
  };
  auto floor = [&] {
    FileBytes{"BOOK.ASC"};
    WriteSynced("FLOOR.ORK", book);
  };
  return MedianPairMs(kRuns, {prepare, import},
                      {[] { std::filesystem::remove("FLOOR.ORK"); }, floor});
}

// The export and import of the command-line verbs in one format, on a book of count records;
// the floors are the same bytes read and written by the system alone.
Timing VerbExport(int count, const std::string& file) {
  WorkDir dir;
  const std::string book = SampleBook(count);
  WriteFile(kBook, book);
  const ExchangeFormat format = *FormatOfFileName(file);
  std::optional<BookFile> open;
  auto prepare = [&] {
    open.reset();
    open.emplace();
    open->Open(kBook);
  };
  auto work = [&] {
    ExportExchangeFile(*open, open->RecordCount(), file, format, ExchangeForm::twelveFields);
  };
  prepare();
  work();  // once untimed, for the bytes the floor writes
  const std::string text = ReadWhole(file);
  auto floor = [&] {
    FileBytes{kBook};
    WriteReplacement(file, text);
  };
  return MedianPairMs(kRuns, {prepare, work}, {[&] { open.reset(); }, floor});
}

Timing VerbImport(int count, const std::string& file) {
  WorkDir dir;
  const std::string book = SampleBook(count);
  {
    WriteFile(kBook, book);
    BookFile from;
    from.Open(kBook);
    ExportExchangeFile(from, count, file, *FormatOfFileName(file), ExchangeForm::twelveFields);
  }
  std::optional<BookFile> into;
  auto prepare = [&] {
    into.reset();
    std::filesystem::remove("INTO.ORK");
    into.emplace();
    into->Open("INTO.ORK");
  };
  auto import = [&] {
    const int imported = ImportExchangeFile(file, *FormatOfFileName(file),
                                            ExchangeForm::twelveFields, *into, 0).imported;
    if (imported != count) throw std::runtime_error("import of " + file + " incomplete");
  };
  auto prepareFloor = [&] {
    into.reset();
    std::filesystem::remove("FLOOR.ORK");
  };
  auto floor = [&] {
    FileBytes{file};
    WriteSynced("FLOOR.ORK", book);
  };
  return MedianPairMs(kRuns, {prepare, import}, {prepareFloor, floor});
}

Timing SearchMissing(int count) {
  WorkDir dir;
  return TimeOnBook(
      SampleBook(count), "Nobody\rNowhere\r",
      [](Program& program, HeadlessPlatform& platform) { LocateRecord(program, platform); },
      [] { ReadIntoFreshMemory(kBook); });
}

// A listing or labels of every record, through the printer path to a file. The floor is one
// write of the same bytes; with withBookRead, one read of the book as well, which the printing
// cannot do without.
Timing PrintAll(int count, void (*print)(const Program&, Platform&, std::string_view),
                bool withBookRead = false) {
  WorkDir dir;
  const std::string printerFile = dir.path() + "/PRINTER.OUT";
  ::setenv("ORBECK_PRINTER", printerFile.c_str(), 1);
  WriteFile(kBook, SampleBook(count));
  Program program = ProgramOn(kBook);
  FilePrintingPlatform platform;
  auto empty = [&] { std::filesystem::remove(printerFile); };
  auto printAll = [&] { print(program, platform, ""); };
  empty();
  printAll();  // once untimed, for the bytes the floor writes
  const std::string printed = ReadWhole(printerFile);
  const Timing timing = MedianPairMs(kShortRuns, {empty, printAll}, {empty, [&] {
                                       if (withBookRead) FileBytes{kBook};
                                       WriteAppended(printerFile, printed);
                                     }});
  ::unsetenv("ORBECK_PRINTER");
  return timing;
}

// Opening the book and drawing the first main screen, as start-up does.
double StartUpMs(int count) {
  WorkDir dir;
  WriteFile(kBook, SampleBook(count));
  Console console;
  return MedianMs(101, [] {}, [&] {
    Program program = ProgramOn(kBook);
    RefreshMainScreen(program, console);
  });
}

// The main loop answering keys, then Esc and a key on the title panel, with each frame
// presented as on a terminal.
double KeysMs(const std::vector<int>& keys) {
  WorkDir dir;
  WriteFile(kBook, SampleBook(kFullBook));
  std::vector<int> script = keys;
  script.push_back(orbeck::key::kEsc);
  script.push_back(' ');
  std::optional<Program> program;
  std::optional<PresentingPlatform> platform;
  return MedianMs(kRuns, [&] {
    program.reset();
    program = ProgramOn(kBook);
    platform.emplace();
    for (int key : script) platform->AddKeys({key});
  }, [&] { RunMainLoop(*program, *platform); });
}

// The median size of the frames that follow the first (the whole screen) and the last keys
// (the way out), as the main loop answers keys.
double MedianFrameBytes(const std::vector<PresentingPlatform::Frame>& frames, std::size_t first,
                        std::size_t last) {
  std::vector<std::size_t> sizes;
  for (std::size_t i = first; i + last < frames.size(); ++i) sizes.push_back(frames[i].bytes);
  if (sizes.empty()) throw std::runtime_error("no frames to measure");
  std::sort(sizes.begin(), sizes.end());
  return static_cast<double>(sizes[sizes.size() / 2]);
}

// Terminal bytes of the frame after each press of key on the main screen.
double BytesPerKey(int key) {
  WorkDir dir;
  WriteFile(kBook, SampleBook(kFullBook));
  Program program = ProgramOn(kBook);
  PresentingPlatform platform;
  for (int i = 0; i < 20; ++i) platform.AddKeys({key});
  platform.AddKeys({orbeck::key::kEsc, ' '});
  RunMainLoop(program, platform);
  return MedianFrameBytes(platform.frames(), 1, 2);
}

// Terminal bytes of the frame after each character typed into the search's name field.
double BytesPerTypedCharacter() {
  WorkDir dir;
  WriteFile(kBook, SampleBook(kFullBook));
  Program program = ProgramOn(kBook);
  PresentingPlatform platform;
  platform.AddKeys("Nobodyathome\rNowhere\r");
  LocateRecord(program, platform);
  // Frames 1 to 11 follow the characters of the name; the first draws the form.
  std::vector<PresentingPlatform::Frame> typed(platform.frames().begin(),
                                               platform.frames().begin() + 12);
  return MedianFrameBytes(typed, 1, 0);
}

// The most frames sent within any 50 ms while the whole book is imported, from the last frame
// that answered a key on.
double MostFramesPer50Ms() {
  WorkDir dir;
  const std::string book = SampleBook(kFullBook);
  ExportedText(book);
  Program program = ProgramOn("INTO.ORK");
  PresentingPlatform platform;
  platform.AddKeys("book\r");
  ImportAscii(program, platform);
  if (program.totalRecords != kFullBook) throw std::runtime_error("import incomplete");
  const auto& frames = platform.frames();
  // The last key (Enter) is answered by the frame presented when the name was asked for it.
  std::size_t first = 4;
  std::size_t most = 0;
  for (std::size_t i = first; i < frames.size(); ++i) {
    std::size_t within = 0;
    for (std::size_t j = i; j < frames.size() && frames[j].at - frames[i].at <
                                                     orbeck::Presenter::kProgressInterval; ++j) {
      ++within;
    }
    most = std::max(most, within);
  }
  return static_cast<double>(most);
}

// The real program, built beside this benchmark, with the largest book as its ADDRESS.ORK in
// the current directory.
std::string RealProgramOnFullBook() {
  WriteFile("ORBECK.CFG", "408\r\nCOM1:\r\nADDRESS\r\nYES\r\n");
  WriteFile("ADDRESS.ORK", SampleBook(kFullBook));
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "orbeck").string();
}

// The processor time of the real program waiting on its main screen for two seconds.
double IdleCpu() {
  WorkDir dir;
  return IdleCpuMicroseconds(RealProgramOnFullBook(), 2);
}

// Next record and bar moves on a pseudo-terminal, pressed in turn (G, Down, Up, G, ...), each
// from the key sent to its frame received: the medians of 200 presses of next record and 400
// bar moves. A command leaves the bar on the first item, so Down then Up each move it.
Timing NextRecordOnTerminalUs() {
  WorkDir dir;
  std::map<std::string, double> medians = KeyToFrameMicroseconds(
      RealProgramOnFullBook(), {{"next", "G"}, {"bar", "\x1b[B"}, {"bar", "\x1b[A"}}, 600);
  return {medians.at("next"), medians.at("bar")};
}

// The child of PeakResidentBytes: one sort or import in dir, then exit.
int RunChild(const std::string& what, const std::string& dir) {
  std::filesystem::current_path(dir);
  HeadlessPlatform platform;
  if (what == "sort") {
    Program program = ProgramOn(kBook);
    SortBook(program, platform, 2);
  } else {
    Program program = ProgramOn("INTO.ORK");
    platform.AddKeys("book\r");
    ImportAscii(program, platform);
    program.book.Flush();
  }
  ReportPeakResidentBytes("PEAK");
  return 0;
}

// Only the figures whose name holds this text run (all when it is empty).
std::string onlyFigures;

bool Wanted(const std::string& figure) { return figure.find(onlyFigures) != std::string::npos; }

void AddTimed(std::vector<Row>& rows, const std::string& figure, double limit,
              const std::function<Timing(int)>& measure) {
  if (!Wanted(figure)) return;
  // The smaller book is timed before and after the larger, so that a machine growing busier
  // or quieter meanwhile does not pass for growth.
  const Timing before = measure(kQuarterBook);
  const Timing full = measure(kFullBook);
  const Timing after = measure(kQuarterBook);
  const double quarter = (before.value + after.value) / 2;
  rows.push_back({figure, full.value, full.floor, "ms", limit});
  rows.push_back({"  growth 8,192 -> 32,767 records", full.value, quarter * 4, "ms", 4.6 / 4});
  std::fflush(stdout);
}

}  // namespace
}  // namespace orbeck::bench

int main(int argc, char** argv) {
  using namespace orbeck::bench;
  if (argc == 4 && std::string(argv[1]) == "--child") return RunChild(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--sample-book") {
    WriteFile(argv[3], SampleBook(std::stoi(argv[2])));  // for bench/peers.sh
    return 0;
  }
  const std::string json = argc > 1 ? argv[1] : "build-bench/results.json";
  if (argc > 2) onlyFigures = argv[2];
  try {
    std::vector<Row> rows;
    AddTimed(rows, "sort by last name, end to end", 1.5, [](int n) { return Sort(n, 2); });
    AddTimed(rows, "sort by category", 1.5, [](int n) { return Sort(n, 4); });
    AddTimed(rows, "remove deleted, every other record marked", 1.5, RemoveDeleted);
    AddTimed(rows, "export, all fields", 2, Export);
    AddTimed(rows, "import of that file into an empty book", 2, Import);
    for (const char* file : {"BOOK.ASC", "book.csv", "book.vcf"}) {
      const std::string name(file);
      AddTimed(rows, "orbeck export BOOK " + name, 2,
               [&](int n) { return VerbExport(n, name); });
      AddTimed(rows, "orbeck import BOOK " + name + " into an empty book", 2,
               [&](int n) { return VerbImport(n, name); });
    }
    AddTimed(rows, "search for a name that is not there", 2, SearchMissing);
    AddTimed(rows, "listing of every record to a printer file", 3,
             [](int n) { return PrintAll(n, orbeck::PrintListing); });
    AddTimed(rows, "labels of every record to a printer file", 3,
             [](int n) { return PrintAll(n, orbeck::PrintLabels); });
    AddTimed(rows, "labels, the book's read in the floor too (own row)", 2,
             [](int n) { return PrintAll(n, orbeck::PrintLabels, true); });
    if (Wanted("peak resident memory")) {
      WorkDir dir;
      const std::string book = SampleBook(kFullBook);
      ExportedText(book);
      std::filesystem::remove("INTO.ORK");
      const double size = static_cast<double>(book.size()) / (1 << 20);
      for (auto [child, doing] : {std::pair{"sort", "sorting"}, std::pair{"import", "importing"}}) {
        const long peak = PeakResidentBytes({"--child", child, dir.path()}, "PEAK");
        rows.push_back({std::string("peak resident memory while ") + doing,
                        static_cast<double>(peak) / (1 << 20), size, "MB", 2.5});
      }
    }
    if (Wanted("start-up")) rows.push_back({"start-up with the largest book (one-record book as floor)",
                    StartUpMs(kFullBook) * 1000, StartUpMs(1) * 1000, "us", 1.1});
    // The bar moves down and up in turn: held on one key it would stop at the last item and
    // every further press would only beep.
    constexpr int kPresses = 200;
    std::vector<int> barMoves;
    for (int i = 0; i < kPresses; ++i) barMoves.push_back(i % 2 ? orbeck::key::kUp : orbeck::key::kDown);
    if (Wanted("next record")) rows.push_back({"200 x next record, presented (200 bar moves as floor)",
                    KeysMs(std::vector<int>(kPresses, 'G')), KeysMs(barMoves), "ms", 1.25});
    if (Wanted("next record")) {
      const Timing onTerminal = NextRecordOnTerminalUs();
      rows.push_back({"next record on a terminal, real program (bar move as floor)",
                      onTerminal.value, onTerminal.floor, "us", 1.25});
    }
    // The terminal's share is held against what it was before the bulk paths changed. The bar
    // move and next record floors are these same measurements (BytesPerKey, the same sample
    // book) made on the program as it stood before the presenter took terminal controls and
    // tracked the line-drawing switch: 96 and 271 bytes, as now.
    if (Wanted("terminal bytes")) {
      rows.push_back({"terminal bytes per typed character (1 before)", BytesPerTypedCharacter(),
                      1, "B", 1});
      rows.push_back({"terminal bytes per bar move (96 before)", BytesPerKey(orbeck::key::kDown),
                      96, "B", 1});
      rows.push_back({"terminal bytes per next record (271 before)", BytesPerKey('G'), 271, "B", 1});
    }
    if (Wanted("frames")) rows.push_back({"frames in any 50 ms of an import (one as floor)",
                                          MostFramesPer50Ms(), 1, "", 1});
    if (Wanted("idle")) rows.push_back({"idle CPU over 2 s on the main screen (none as floor)",
                                        IdleCpu(), 0, "us", 1000});
    Report(rows, json);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "orbeck_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
