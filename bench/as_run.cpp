#include "as_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <stdexcept>

#include "core/address_record.h"

#include "floor.h"
#include "sample_books.h"

namespace orbeck::bench {
namespace {

constexpr int kFullBook = 32767;
// Medians of this many runs of each command and of its floor, taken in turn.
constexpr int kRuns = 15;

constexpr const char* kDown = "\x1b[B";

using Kind = FloorStep::Kind;

std::size_t SizeOf(const std::string& path) {
  return static_cast<std::size_t>(std::filesystem::file_size(path));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The working directory of the figures: the configuration naming BOOK, its books and the
// exchange files the imports read.
struct Books {
  std::string book = SampleBook(kFullBook);
  std::string halfMarked = HalfMarkedBook(kFullBook);
  std::string printer = std::filesystem::absolute("PRINTER.OUT").string();

  explicit Books(const std::string& orbeck) {
    // The book BOOK, every field exported.
    WriteFile("ORBECK.CFG", "408\r\nCOM1:\r\nBOOK\r\nYES\r\n");
    WriteFile("BOOK.ORK", book);
    for (const char* file : {"IN.ASC", "IN.CSV", "IN.VCF"}) {
      ProcessMs({orbeck, "export", "BOOK", file}, "STDOUT.OUT");
    }
    ::setenv("ORBECK_PRINTER", printer.c_str(), 1);
  }

  // The folders of cards the folder verbs read: SAME as the export of BOOK into a folder leaves
  // it, OTHER the same cards as another program writes them (UIDs of its own). Made when first
  // wanted: they take a while.
  void MakeFolders(const std::string& orbeck) {
    if (std::filesystem::exists("OTHER")) return;
    ProcessMs({orbeck, "export", "BOOK", "SAME/"}, "STDOUT.OUT");
    const std::string cards = ReadFile("IN.VCF");
    std::filesystem::create_directory("OTHER");
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    int n = 0;
    for (std::size_t at = cards.find(kBegin); at != std::string::npos; ++n) {
      const std::size_t next = cards.find(kBegin, at + kBegin.size());
      std::string card = cards.substr(at, next == std::string::npos ? next : next - at);
      const std::size_t uid = card.find("\r\nUID:");
      const std::size_t end = card.find("\r\n", uid + 2);
      const std::string name = "other-" + std::to_string(n);
      card.replace(uid + 2, end - uid - 2, "UID:" + name);
      WriteFile("OTHER/" + name + ".vcf", card);
      at = next;
    }
  }

  // The folder SYNCED/ as a sync of BOOK leaves it, for the sync figures, made when first
  // wanted; and what one change on either side of it is: record kEditedRecord's first phone
  // changed in the book (editedBook), which changes the one card cardName from syncedCard to
  // editedCard, the same change as the phone makes it.
  static constexpr int kEditedRecord = 1000;
  std::string syncedStatus;
  std::string cardName;
  std::string syncedCard;
  std::string editedCard;
  std::string editedBook;

  void MakeSyncedFolder(const std::string& orbeck) {
    if (!syncedStatus.empty()) return;
    WriteSynced("BOOK.ORK", book);
    std::filesystem::create_directory("SYNCED");
    ProcessMs({orbeck, "sync", "BOOK", "SYNCED/"}, "STDOUT.OUT");
    syncedStatus = ReadWhole("SYNCED/.orbeck-sync.status");
    std::map<std::string, std::string> cards;
    for (const auto& entry : std::filesystem::directory_iterator("SYNCED")) {
      cards[entry.path().string()] = ReadWhole(entry.path().string());
    }
    editedBook = book;
    AddressRecord record;
    const std::size_t at = (kEditedRecord - 1) * kRecordSize;
    editedBook.copy(record.bytes.data(), kRecordSize, at);
    record.Store(Field::phone1, "3055550112");
    editedBook.replace(at, kRecordSize, record.bytes.data(), kRecordSize);
    WriteSynced("BOOK.ORK", editedBook);
    ProcessMs({orbeck, "sync", "BOOK", "SYNCED/"}, "STDOUT.OUT");
    for (const auto& [name, bytes] : cards) {
      if (name.ends_with(".vcf") && ReadWhole(name) != bytes) {
        cardName = name;
        syncedCard = bytes;
        editedCard = ReadWhole(name);
      }
    }
    if (cardName.empty()) throw std::runtime_error("the sync of an edited record wrote no card");
  }

  // SYNCED/ back as the sync of BOOK left it, and one change on a side: the book's record
  // (editRecord) or its card on the phone (editCard). Done after Reset, which writes the book.
  void ResetSyncedFolder(bool editRecord, bool editCard) {
    if (editRecord) WriteSynced("BOOK.ORK", editedBook);
    WriteSynced(cardName, editCard ? editedCard : syncedCard);
    WriteSynced("SYNCED/.orbeck-sync.status", syncedStatus);
  }

  // What every run of a command and of its floor starts from: the book as it was, on the disk
  // (so that no run's sync writes back the previous run's book), an empty book to import into,
  // no output of an earlier run, OTHER/ as another program left it.
  void Reset(bool marked) {
    WriteSynced("BOOK.ORK", marked ? halfMarked : book);
    WriteSynced("INTO.ORK", "");
    for (const char* file : {"BOOK.ASC", "OUT.ASC", "OUT.CSV", "OUT.VCF", "PRINTER.OUT",
                             "LIST.OUT", "FLOOR.ORK", "FLOOR.STATUS",
                             "OTHER/.orbeck-sync.status", "OTHER/.orbeck-sync.journal"}) {
      std::filesystem::remove(file);
    }
    for (const char* folder : {"OUTCARDS", "FLOORCARDS", "FIRSTCARDS"}) {
      std::filesystem::remove_all(folder);
    }
  }
};

// A command on the screen: the program started on book, presses (each answered before the
// next) bring it to the last key, which is timed. The floor's steps are made once the command
// has run once, with the sizes of what it wrote.
struct ScreenCommand {
  std::string figure;
  double limit;
  std::string book;
  std::vector<std::string> presses;
  std::string lastKey;
  bool marked;  // on the book with every other record marked for deletion
  std::function<std::vector<FloorStep>()> floor;
};

// The milliseconds of the command's last key; frameBytes is set to the size of its answer.
double RunOnScreen(const std::string& orbeck, const ScreenCommand& command,
                   std::size_t& frameBytes) {
  TerminalProgram program(orbeck, {command.book});
  for (const std::string& keys : command.presses) program.Press(keys);
  const double ms = program.TimedPressUs(command.lastKey) / 1000;
  frameBytes = program.answerBytes();
  return ms;
}

// The floor of a command on the screen: the steps run by bench/orbeck_floor on a terminal at
// the command's last key, answered with a frame of the command's size.
double FloorOnScreen(const std::string& floorBinary, const std::vector<FloorStep>& steps,
                     const std::string& lastKey, std::size_t frameBytes) {
  std::vector<std::string> args = {"--terminal",
                                   std::to_string(static_cast<unsigned char>(lastKey.at(0))),
                                   std::to_string(frameBytes)};
  for (std::string& arg : FloorArguments(steps)) args.push_back(std::move(arg));
  TerminalProgram floor(floorBinary, args);
  return floor.TimedPressUs(lastKey) / 1000;
}

// The row of a command against its floor, the floor's steps named in it (by describe).
Row Measure(const std::string& figure, double limit, const SelfTimedStep& value,
            const std::function<std::vector<FloorStep>()>& floorSteps,
            const std::function<SelfTimedStep(const std::vector<FloorStep>&)>& floor,
            const std::function<std::string(const std::vector<FloorStep>&)>& describe,
            int runs = kRuns) {
  // Once untimed: the floor's sizes are those of what this run wrote, and caches are warm.
  value.prepare();
  value.run();
  const std::vector<FloorStep> steps = floorSteps();
  const SpreadPair times = AlternateMs(runs, value, floor(steps));
  return {figure, times.value.median, times.floor.median, "ms", limit, describe(steps), times};
}

// A verb, a process of its own, against the floor in a process of its own.
struct VerbCommand {
  std::string figure;
  double limit;
  std::vector<std::string> args;
  std::function<std::vector<FloorStep>()> floor;
  bool onFolders = false;  // reads the folders of cards Books::MakeFolders makes
  int runs = kRuns;
  // Run once before the first run, and after Books::Reset before each run of the verb and of
  // its floor.
  std::function<void()> setUp = [] {};
  std::function<void()> prepare = [] {};
};

// The files in a folder and their bytes, its hidden files left out.
std::pair<std::size_t, std::size_t> FilesAndBytes(const std::string& dir) {
  std::size_t files = 0;
  std::size_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with('.')) continue;
    ++files;
    bytes += entry.file_size();
  }
  return {files, bytes};
}

}  // namespace

std::vector<Row> CommandsAsRun(const std::string& orbeck, const std::string& floorBinary,
                               const std::function<bool(const std::string&)>& wanted) {
  WorkDir dir;
  Books books(orbeck);
  const std::size_t bookSize = books.book.size();
  auto fromBook = [](Kind kind, std::string path, std::size_t size) {
    return std::vector<FloorStep>{{Kind::read, "BOOK.ORK"}, {kind, std::move(path), size}};
  };
  // A sort holds the whole book in memory.
  auto sortBook = [bookSize] {
    return std::vector<FloorStep>{{Kind::load, "BOOK.ORK"}, {Kind::replace, "BOOK.ORK", bookSize}};
  };
  // An import into the empty book: the exchange file read, the book's records written and synced.
  auto intoBook = [](std::string file) {
    return std::vector<FloorStep>{{Kind::read, std::move(file)},
                                  {Kind::synced, "FLOOR.ORK", SizeOf("INTO.ORK")}};
  };
  const std::vector<ScreenCommand> screen = {
      {"sort by last name (F, Enter)", 1.5, "BOOK", {"f", kDown}, "\r", false,
       sortBook},
      {"sort by category (F, Enter)", 1.5, "BOOK", {"f", kDown, kDown, kDown}, "\r", false,
       sortBook},
      {"remove deleted, every other record marked (P)", 1.5, "BOOK", {}, "p", true,
       [&] { return fromBook(Kind::replace, "BOOK.ORK", SizeOf("BOOK.ORK")); }},
      {"export all fields (M, BOOK.ASC)", 1.5, "BOOK", {"m", "book"}, "\r", false,
       [&] { return fromBook(Kind::replace, "BOOK.ASC", SizeOf("BOOK.ASC")); }},
      {"import of that file into an empty book (N)", 2, "INTO", {"n", "in"}, "\r", false,
       [&] { return intoBook("IN.ASC"); }},
      {"search for a name that is not there (E)", 2, "BOOK", {"e", "Nobody\r", "Nowhere"}, "\r",
       false, [] { return std::vector<FloorStep>{{Kind::read, "BOOK.ORK"}}; }},
      {"listing of every record to a printer file (I)", 1.5, "BOOK", {"i", kDown}, "\r", false,
       [&] { return fromBook(Kind::append, books.printer, SizeOf(books.printer)); }},
      {"labels of every record to a printer file (J)", 1.5, "BOOK", {"j", kDown}, "\r", false,
       [&] { return fromBook(Kind::append, books.printer, SizeOf(books.printer)); }},
  };
  std::vector<VerbCommand> verbs = {
      {"orbeck export BOOK OUT.ASC", 1.5, {"export", "BOOK", "OUT.ASC"},
       [&] { return fromBook(Kind::replace, "OUT.ASC", SizeOf("OUT.ASC")); }},
      {"orbeck import INTO IN.ASC (an empty book)", 2, {"import", "INTO", "IN.ASC"},
       [&] { return intoBook("IN.ASC"); }},
      {"orbeck export BOOK OUT.CSV", 2, {"export", "BOOK", "OUT.CSV"},
       [&] { return fromBook(Kind::replace, "OUT.CSV", SizeOf("OUT.CSV")); }},
      {"orbeck import INTO IN.CSV (an empty book)", 2, {"import", "INTO", "IN.CSV"},
       [&] { return intoBook("IN.CSV"); }},
      {"orbeck export BOOK OUT.VCF", 2, {"export", "BOOK", "OUT.VCF"},
       [&] { return fromBook(Kind::replace, "OUT.VCF", SizeOf("OUT.VCF")); }},
      {"orbeck import INTO IN.VCF (an empty book)", 2, {"import", "INTO", "IN.VCF"},
       [&] { return intoBook("IN.VCF"); }},
      {"orbeck list BOOK >LIST.OUT", 1.5, {"list", "BOOK"},
       [&] { return fromBook(Kind::write, "LIST.OUT", SizeOf("LIST.OUT")); }},
      // The floor writes as many files, of the cards' mean size, as one batch made durable by
      // one syncfs.
      {"orbeck export BOOK OUTCARDS/ (an empty folder; floor: the files batched)", 1.5,
       {"export", "BOOK", "OUTCARDS/"},
       [&] {
         const auto [files, bytes] = FilesAndBytes("OUTCARDS");
         std::vector<FloorStep> steps = {{Kind::read, "BOOK.ORK"}};
         steps.push_back({Kind::batch, "FLOORCARDS", bytes / files, files});
         return steps;
       },
       false, 5},
      {"orbeck export BOOK SAME/ (nothing changed; floor: the book and each file read)", 1.5,
       {"export", "BOOK", "SAME/"},
       [&] {
         return std::vector<FloorStep>{{Kind::read, "BOOK.ORK"}, {Kind::readFolder, "SAME"}};
       },
       true},
      {"orbeck import INTO OTHER/ (another program's cards, an empty book)", 1.5,
       {"import", "INTO", "OTHER/"},
       [&] {
         return std::vector<FloorStep>{{Kind::readFolder, "OTHER"},
                                       {Kind::synced, "FLOOR.ORK", SizeOf("INTO.ORK")}};
       },
       true},
  };
  // The sync of BOOK and SYNCED/ with one change or none: each floor reads the book, every
  // card file and the status once, and writes what must change: the card (a batch of one), the
  // record (one write over the book's start, fdatasync), the status.
  auto synced = [&](std::vector<FloorStep> writes) {
    std::vector<FloorStep> steps = {{Kind::read, "BOOK.ORK"},
                                    {Kind::readFolder, "SYNCED"},
                                    {Kind::read, "SYNCED/.orbeck-sync.status"}};
    steps.insert(steps.end(), writes.begin(), writes.end());
    return steps;
  };
  auto newStatus = [](const std::string& folder) {
    return FloorStep{Kind::replace, "FLOOR.STATUS", SizeOf(folder + "/.orbeck-sync.status")};
  };
  auto makeSynced = [&] { books.MakeSyncedFolder(orbeck); };
  const std::vector<VerbCommand> syncs = {
      {"orbeck sync BOOK SYNCED/ (nothing changed)", 1.5, {"sync", "BOOK", "SYNCED/"},
       [&] { return synced({}); }, false, kRuns, makeSynced,
       [&] { books.ResetSyncedFolder(false, false); }},
      {"orbeck sync BOOK SYNCED/ (one record changed in the book)", 1.5,
       {"sync", "BOOK", "SYNCED/"},
       [&] {
         return synced({{Kind::batch, "FLOORCARDS", books.editedCard.size(), 1},
                        newStatus("SYNCED")});
       },
       false, kRuns, makeSynced, [&] { books.ResetSyncedFolder(true, false); }},
      {"orbeck sync BOOK SYNCED/ (one card changed in the folder)", 1.5,
       {"sync", "BOOK", "SYNCED/"},
       [&] { return synced({{Kind::overwrite, "BOOK.ORK", kRecordSize}, newStatus("SYNCED")}); },
       false, kRuns, makeSynced, [&] { books.ResetSyncedFolder(false, true); }},
      // The first syncs: the floor writes as many card files, of their mean size, as one batch,
      // or the book's records, and the status.
      {"orbeck sync BOOK FIRSTCARDS/ (the first, into an empty folder; floor: the files "
       "batched)",
       2, {"sync", "BOOK", "FIRSTCARDS/"},
       [&] {
         const auto [files, bytes] = FilesAndBytes("FIRSTCARDS");
         return std::vector<FloorStep>{{Kind::read, "BOOK.ORK"},
                                       {Kind::batch, "FLOORCARDS", bytes / files, files},
                                       newStatus("FIRSTCARDS")};
       },
       false, 5, [] {}, [] { std::filesystem::create_directory("FIRSTCARDS"); }},
      {"orbeck sync INTO OTHER/ (the first, another program's cards into an empty book)", 2,
       {"sync", "INTO", "OTHER/"},
       [&] {
         return std::vector<FloorStep>{{Kind::readFolder, "OTHER"},
                                       {Kind::synced, "FLOOR.ORK", SizeOf("INTO.ORK")},
                                       newStatus("OTHER")};
       },
       true, 5},
  };
  verbs.insert(verbs.end(), syncs.begin(), syncs.end());

  std::vector<Row> rows;
  for (const ScreenCommand& command : screen) {
    if (!wanted(command.figure)) continue;
    auto reset = [&] { books.Reset(command.marked); };
    std::size_t frameBytes = 0;  // of the command's last answer
    auto floor = [&](const std::vector<FloorStep>& steps) {
      return SelfTimedStep{reset, [&, steps] {
                             return FloorOnScreen(floorBinary, steps, command.lastKey, frameBytes);
                           }};
    };
    rows.push_back(Measure(
        command.figure, command.limit,
        {reset, [&] { return RunOnScreen(orbeck, command, frameBytes); }}, command.floor, floor,
        [&](const std::vector<FloorStep>& steps) { return DescribeFloorAtKey(steps, frameBytes); }));
    std::fflush(stdout);
  }
  for (const VerbCommand& command : verbs) {
    if (!wanted(command.figure)) continue;
    if (command.onFolders) books.MakeFolders(orbeck);
    command.setUp();
    std::vector<std::string> args = {orbeck};
    args.insert(args.end(), command.args.begin(), command.args.end());
    auto reset = [&] {
      books.Reset(false);
      command.prepare();
    };
    auto floor = [&](const std::vector<FloorStep>& steps) {
      std::vector<std::string> floorArgs = {floorBinary};
      for (std::string& arg : FloorArguments(steps)) floorArgs.push_back(std::move(arg));
      return SelfTimedStep{reset, [floorArgs] { return ProcessMs(floorArgs, "FLOOR.OUT"); }};
    };
    rows.push_back(Measure(command.figure, command.limit,
                           {reset, [args] { return ProcessMs(args, "LIST.OUT"); }}, command.floor,
                           floor, DescribeFloor, command.runs));
    std::fflush(stdout);
  }
  return rows;
}

}  // namespace orbeck::bench
