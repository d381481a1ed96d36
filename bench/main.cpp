// make bench: each bulk command of ORBECK as a user runs it, on the program make build makes,
// timed against the floor of the same work measured in turn with it (each file read once in
// blocks, the bytes written by one write, with the same syncs: floor.h, as_run.h); then the
// figures measured in process on the library code (growth with the book, memory, start-up, keys
// and frames). Each figure in a working directory of its own. Speed is asserted here only.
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
#include "as_run.h"
#include "harness.h"
#include "presenting_platform.h"
#include "output/exchange_commands.h"
#include "exchange/exchange_file.h"
#include "output/labels.h"
#include "output/listings.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_codes.h"
#include "platform/devices/system_printer.h"
#include "records/locate_record.h"
#include "records/sort_book.h"
#include "sample_books.h"

namespace orbeck::bench {
namespace {

constexpr int kFullBook = 32767;
constexpr int kQuarterBook = 8192;
// The in-process figures: medians of this many runs.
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
double TimeOnBook(const std::string& bytes, std::string_view keys,
                  const std::function<void(Program&, HeadlessPlatform&)>& work) {
  std::optional<Program> program;
  std::optional<HeadlessPlatform> platform;
  auto prepare = [&] {
    program.reset();
    // Synced, so that a timed command that syncs does not also write the prepared book out.
    WriteSynced(kBook, bytes);
    program = ProgramOn(kBook);
    platform.emplace();
    platform->AddKeys(keys);
  };
  return MedianMs(kRuns, prepare, [&] { work(*program, *platform); });
}

double Sort(int count, int sortKey) {
  WorkDir dir;
  return TimeOnBook(SampleBook(count), "", [&](Program& program, HeadlessPlatform& platform) {
    SortBook(program, platform, sortKey);
  });
}

double RemoveDeleted(int count) {
  WorkDir dir;
  return TimeOnBook(HalfMarkedBook(count), "", [](Program& program, HeadlessPlatform& platform) {
    RemoveDeletedRecords(program, platform);
    program.book.Flush();
  });
}

// The export of every field to BOOK.ASC, replaced and synced.
void ExportText(const std::string& book) {
  WriteFile(kBook, book);
  Program program = ProgramOn(kBook);
  HeadlessPlatform platform;
  platform.AddKeys("book\r");
  ExportAscii(program, platform);
}

double Export(int count) {
  WorkDir dir;
  return TimeOnBook(SampleBook(count), "book\r",
                    [](Program& program, HeadlessPlatform& platform) {
                      ExportAscii(program, platform);
                    });
}

double Import(int count) {
  WorkDir dir;
  ExportText(SampleBook(count));
  std::optional<Program> program;
  std::optional<HeadlessPlatform> platform;
  auto prepare = [&] {
    program.reset();
    std::filesystem::remove("INTO.ORK");
    program = ProgramOn("INTO.ORK");
    platform.emplace();
    platform->AddKeys("book\r");
  };
  return MedianMs(kRuns, prepare, [&] {
    ImportAscii(*program, *platform);
    program->book.Flush();  // as the main loop does when the command ends
    if (program->totalRecords != count) throw std::runtime_error("import incomplete");
  });
}

// The export and import of the command-line verbs in one format, on a book of count records.
double VerbExport(int count, const std::string& file) {
  WorkDir dir;
  WriteFile(kBook, SampleBook(count));
  const ExchangeFormat format = *FormatOfFileName(file);
  std::optional<BookFile> open;
  return MedianMs(kRuns, [&] {
    open.reset();
    open.emplace();
    open->Open(kBook);
  }, [&] {
    ExportExchangeFile(*open, open->RecordCount(), file, format, AscFieldSet::twelveFields);
  });
}

double VerbImport(int count, const std::string& file) {
  WorkDir dir;
  {
    WriteFile(kBook, SampleBook(count));
    BookFile from;
    from.Open(kBook);
    ExportExchangeFile(from, count, file, *FormatOfFileName(file), AscFieldSet::twelveFields);
  }
  std::optional<BookFile> into;
  return MedianMs(kRuns, [&] {
    into.reset();
    std::filesystem::remove("INTO.ORK");
    into.emplace();
    into->Open("INTO.ORK");
  }, [&] {
    const int imported = ImportExchangeFile(file, *FormatOfFileName(file),
                                            AscFieldSet::twelveFields, *into, 0).imported;
    if (imported != count) throw std::runtime_error("import of " + file + " incomplete");
  });
}

double SearchMissing(int count) {
  WorkDir dir;
  return TimeOnBook(SampleBook(count), "Nobody\rNowhere\r",
                    [](Program& program, HeadlessPlatform& platform) {
                      LocateRecord(program, platform);
                    });
}

// A listing or labels of every record, through the printer path to a file.
double PrintAll(int count, void (*print)(const Program&, Platform&, std::string_view)) {
  WorkDir dir;
  const std::string printerFile = dir.path() + "/PRINTER.OUT";
  ::setenv("ORBECK_PRINTER", printerFile.c_str(), 1);
  WriteFile(kBook, SampleBook(count));
  Program program = ProgramOn(kBook);
  FilePrintingPlatform platform;
  const double ms = MedianMs(kShortRuns, [&] { std::filesystem::remove(printerFile); },
                             [&] { print(program, platform, ""); });
  ::unsetenv("ORBECK_PRINTER");
  return ms;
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
  ExportText(SampleBook(kFullBook));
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

// The program as make build makes it: the one the figures of a real run start.
std::string orbeckBinary;

// The real program, with the largest book as its ADDRESS.ORK in the current directory.
std::string RealProgramOnFullBook() {
  WriteFile("ORBECK.CFG", "408\r\nCOM1:\r\nADDRESS\r\nYES\r\n");
  WriteFile("ADDRESS.ORK", SampleBook(kFullBook));
  return orbeckBinary;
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

// How the time of a command grows with the book: the in-process time on the largest book
// against four times that on a quarter of it. The smaller book is timed before and after the
// larger, so that a machine growing busier or quieter meanwhile does not pass for growth.
void AddGrowth(std::vector<Row>& rows, const std::string& command,
               const std::function<double(int)>& measure) {
  const std::string figure = "growth 8,192 -> 32,767 records: " + command;
  if (!Wanted(figure)) return;
  const double before = measure(kQuarterBook);
  const double full = measure(kFullBook);
  const double after = measure(kQuarterBook);
  rows.push_back({figure, full, (before + after) / 2 * 4, "ms", 4.6 / 4});
  std::fflush(stdout);
}

std::vector<Row> InProcessRows() {
  std::vector<Row> rows;
  AddGrowth(rows, "sort by last name", [](int n) { return Sort(n, 2); });
  AddGrowth(rows, "sort by category", [](int n) { return Sort(n, 4); });
  AddGrowth(rows, "remove deleted", RemoveDeleted);
  AddGrowth(rows, "export (M)", Export);
  AddGrowth(rows, "import (N)", Import);
  for (const char* file : {"BOOK.ASC", "book.csv", "book.vcf"}) {
    const std::string name(file);
    AddGrowth(rows, "export " + name, [&](int n) { return VerbExport(n, name); });
    AddGrowth(rows, "import " + name, [&](int n) { return VerbImport(n, name); });
  }
  AddGrowth(rows, "search", SearchMissing);
  AddGrowth(rows, "listing", [](int n) { return PrintAll(n, orbeck::PrintListing); });
  AddGrowth(rows, "labels", [](int n) { return PrintAll(n, orbeck::PrintLabels); });
  if (Wanted("peak resident memory")) {
    WorkDir dir;
    const std::string book = SampleBook(kFullBook);
    ExportText(book);
    std::filesystem::remove("INTO.ORK");
    const double size = static_cast<double>(book.size()) / (1 << 20);
    for (auto [child, doing] : {std::pair{"sort", "sorting"}, std::pair{"import", "importing"}}) {
      const long peak = PeakResidentBytes({"--child", child, dir.path()}, "PEAK");
      rows.push_back({std::string("peak resident memory while ") + doing,
                      static_cast<double>(peak) / (1 << 20), size, "MB", 2.5});
    }
  }
  if (Wanted("start-up")) {
    rows.push_back({"start-up with the largest book (one-record book as floor)",
                    StartUpMs(kFullBook) * 1000, StartUpMs(1) * 1000, "us", 1.1});
  }
  // The bar moves down and up in turn: held on one key it would stop at the last item and
  // every further press would only beep.
  constexpr int kPresses = 200;
  std::vector<int> barMoves;
  for (int i = 0; i < kPresses; ++i) barMoves.push_back(i % 2 ? orbeck::key::kUp : orbeck::key::kDown);
  if (Wanted("next record")) {
    rows.push_back({"200 x next record, presented (200 bar moves as floor)",
                    KeysMs(std::vector<int>(kPresses, 'G')), KeysMs(barMoves), "ms", 1.25});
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
  if (Wanted("frames")) {
    rows.push_back({"frames in any 50 ms of an import (one as floor)", MostFramesPer50Ms(), 1, "", 1});
  }
  if (Wanted("idle")) {
    rows.push_back({"idle CPU over 2 s on the main screen (none as floor)", IdleCpu(), 0, "us", 1000});
  }
  return rows;
}

}  // namespace
}  // namespace orbeck::bench

// orbeck_bench ORBECK JSON [FIGURE]: the figures of the program at ORBECK (as make build makes
// it) and of the library code this benchmark is built with; only those whose name holds FIGURE.
int main(int argc, char** argv) {
  using namespace orbeck::bench;
  if (argc == 4 && std::string(argv[1]) == "--child") return RunChild(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--sample-book") {
    WriteFile(argv[3], SampleBook(std::stoi(argv[2])));  // for bench/peers.sh
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: orbeck_bench ORBECK JSON [FIGURE]\n");
    return 2;
  }
  orbeckBinary = std::filesystem::absolute(argv[1]).string();
  const std::string json = argv[2];
  if (argc > 3) onlyFigures = argv[3];
  const std::string floorBinary =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orbeck_floor").string();
  try {
    std::printf("%s, as run: %s\n", orbeckBinary.c_str(), "the last key written to its terminal "
                "to the last byte of the command's final frame; a verb, a whole process");
    std::fflush(stdout);
    std::vector<Section> sections;
    sections.push_back({"The largest book (32,767 records) as a user runs it", 
                        CommandsAsRun(orbeckBinary, floorBinary, Wanted)});
    sections.push_back({"In process, the library code as this benchmark is built", InProcessRows()});
    Report(sections, json);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "orbeck_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
