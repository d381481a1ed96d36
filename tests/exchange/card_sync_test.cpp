#include "exchange/card_sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/book_file.h"
#include "exchange/card_folder.h"
#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "exchange/sync_status.h"
#include "exchange/vcard_format.h"
#include "platform/failure.h"
#include "platform/files/text_reader.h"
#include "support/book_builder.h"
#include "support/book_test.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using Records = std::vector<AddressRecord>;
using Files = std::map<std::string, std::string>;  // the folder's .vcf files by name

AddressRecord Person(const std::string& first, const std::string& last, const std::string& city,
                     const std::string& phone) {
  return test::FilledRecord({{Field::firstName, first}, {Field::lastName, last},
                             {Field::city, city}, {Field::phone1, phone}});
}

// A record as the table writes it: its names, city and phones, "***" when marked.
std::string Summary(const AddressRecord& record) {
  std::string summary;
  for (Field field : {Field::firstName, Field::lastName, Field::city, Field::phone1, Field::phone2,
                      Field::comment1}) {
    const std::string text = TrimTrailingBlanks(ShownText(record.Raw(field)));
    if (text.empty()) continue;
    if (!summary.empty()) summary += ' ';
    summary += text;
  }
  return record.IsMarked() ? summary + " ***" : summary;
}

// The record of a card file's first card; a blank record for a file without one.
AddressRecord RecordOfCard(const std::string& bytes) {
  TextReader file{std::string(bytes), CodesetRuleOf(ExchangeFormat::vcf)};
  VCardRecordReader reader;
  const ExchangeText text;
  ImportLog log;
  AddressRecord record = test::FilledRecord({});
  reader.Next(file, text, record, log);
  return record;
}

const std::string kPhoneMade =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-made-1\r\nFN:Di Ray\r\nN:Ray;Di;;;\r\n"
    "TEL;TYPE=cell:+1 813 555 0199\r\nEMAIL:di@example.org\r\nEND:VCARD\r\n";

// What a folder holds, every file, hidden ones too, but the lock and the status (whose
// generation counts the runs).
Files FolderState(const std::string& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name == ".orbeck.lock" || name == ".orbeck-sync.status") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class CardSyncTest : public test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    std::filesystem::create_directory("cards");
  }

  static void WriteBook(const Records& records) { WriteFile("BOOK.ORK", test::BookBytes(records)); }
  static Records Book() { return test::RecordsOf(ReadFile("BOOK.ORK")); }

  static CardSyncResult Sync(CardSyncOptions options = {}, const std::string& bookName = "BOOK.ORK",
                             const std::string& dir = "cards") {
    BookFile book;
    book.Open(bookName);
    return SyncCardFolder(book, book.RecordCount(), bookName, dir, options);
  }

  static Files Cards(const std::string& dir = "cards") {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename();
      if (name.ends_with(".vcf")) files[name] = ReadFile(entry.path());
    }
    return files;
  }
  // Every file of the folder, hidden ones too.
  static std::vector<std::string> AllNames(const std::string& dir = "cards") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The name of the card file whose record has this first name (the first of them).
  static std::string FileOf(const std::string& first) {
    for (const auto& [name, bytes] : Cards()) {
      if (RecordOfCard(bytes).Trimmed(Field::firstName) == first) return name;
    }
    ADD_FAILURE() << "no card of " << first;
    return "none.vcf";
  }
  // Replaces text in the card of the record with this first name, as a phone's edit.
  static void EditCard(const std::string& first, const std::string& from, const std::string& to) {
    const std::string name = FileOf(first);
    std::string bytes = ReadFile("cards/" + name);
    const auto at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << bytes;
    WriteFile("cards/" + name, bytes.replace(at, from.size(), to));
  }

  // Syncs the book and the folder as they stand, whole (checkWhole looks at what it did), then
  // from the same start killed at moments spread over the whole run's time and run again:
  // each ends as the whole run did, the same book, the same cards, no temporary file, nothing
  // left for a further sync to do.
  void ExpectKilledRunsEndAsTheWholeRun(
      const std::function<void(const CardSyncResult&)>& checkWhole) {
    const std::string bookBefore = ReadFile("BOOK.ORK");
    const Files folderBefore = [] {
      Files files;
      for (const auto& entry : std::filesystem::directory_iterator("cards")) {
        files[entry.path().filename()] = ReadFile(entry.path());
      }
      return files;
    }();
    auto restore = [&] {
      std::filesystem::remove_all("cards");
      std::filesystem::create_directory("cards");
      for (const auto& [name, bytes] : folderBefore) WriteFile("cards/" + name, bytes);
      WriteFile("BOOK.ORK", bookBefore);
    };
    // The uninterrupted run, and how long it takes: the kills are spread over that time.
    const auto start = std::chrono::steady_clock::now();
    const CardSyncResult whole = Sync();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start).count();
    checkWhole(whole);
    if (HasFatalFailure()) return;
    const std::string bookAfter = ReadFile("BOOK.ORK");
    const Files folderAfter = FolderState("cards");
    // A forked run starts sooner than the one timed: the kills are spread over most of its time.
    constexpr int kKills = 60;
    for (int kill = 0; kill < kKills; ++kill) {
      const auto delay = took * 3 * kill / (4 * kKills);
      SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
      restore();
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        try {
          Sync();
        } catch (...) {
        }
        ::_exit(0);
      }
      ::usleep(static_cast<useconds_t>(delay));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      Sync();
      EXPECT_EQ(ReadFile("BOOK.ORK"), bookAfter);
      EXPECT_EQ(FolderState("cards"), folderAfter);
      EXPECT_EQ(Sync().counts, CardSyncCounts{});
      if (HasFailure()) break;
    }
  }

  static std::vector<std::string> Summaries(const Records& records) {
    std::vector<std::string> summaries;
    for (const AddressRecord& record : records) summaries.push_back(Summary(record));
    return summaries;
  }
  static std::vector<std::string> CardSummaries() {
    std::vector<std::string> summaries;
    for (const auto& [name, bytes] : Cards()) summaries.push_back(Summary(RecordOfCard(bytes)));
    std::sort(summaries.begin(), summaries.end());
    return summaries;
  }
};

const Records kThree = {Person("Ann", "Lee", "Miami", "3055550101"),
                        Person("Bob", "Ray", "Tampa", "8135550102"),
                        Person("Cy", "Dow", "Ocala", "3525550103")};

auto RemoveNamed(const std::string& first) {
  return [first](Records& book) {
    std::erase_if(book, [&](const AddressRecord& r) { return r.Trimmed(Field::firstName) == first; });
  };
}

// One change on one side (or one on each) after a first sync of three records, then one
// sync: what the book and the folder hold after it, and what the sync counted.
struct SingleChange {
  const char* name;
  std::function<void(Records&)> book;  // the change in ORBECK
  std::function<void()> phone;         // the change to the folder
  std::vector<std::string> bookAfter;  // in book order
  std::vector<std::string> cardsAfter;  // sorted
  CardSyncCounts counts;
  // Cards that must keep their file (and so their UID), by the first name they had.
  std::vector<std::string> keepTheirFile = {};
};

TEST_F(CardSyncTest, EachSingleChangeReachesTheOtherSide) {
  auto none = [](Records&) {};
  auto nothing = [] {};
  const std::vector<std::string> three = {"Ann Lee Miami 3055550101", "Bob Ray Tampa 8135550102",
                                          "Cy Dow Ocala 3525550103"};
  auto with = [](std::vector<std::string> list, std::vector<std::string> more) {
    list.insert(list.end(), more.begin(), more.end());
    std::sort(list.begin(), list.end());
    return list;
  };
  auto sortedThree = with(three, {});
  const SingleChange rows[] = {
      {"nothing changed", none, nothing, three, sortedThree, {}, {"Ann", "Bob", "Cy"}},
      {"new on the phone", none, [] { WriteFile("cards/phone-made-1.vcf", kPhoneMade); },
       {three[0], three[1], three[2], "Di Ray 8135550199"},
       with(three, {"Di Ray 8135550199"}), {0, 0, 1, 0, 0, 0}},
      {"changed on the phone", none, [] { EditCard("Ann", "Miami", "Doral"); },
       {"Ann Lee Doral 3055550101", three[1], three[2]},
       with({"Ann Lee Doral 3055550101"}, {three[1], three[2]}), {0, 0, 0, 1, 0, 0}, {"Ann"}},
      {"a phone reformatted on the phone", none,
       [] { EditCard("Ann", "(305)555-0101", "+1 305-555-0101"); }, three, sortedThree, {}},
      {"an e-mail added on the phone", none,
       [] { EditCard("Ann", "END:VCARD", "EMAIL:ann@example.org\r\nEND:VCARD"); }, three,
       sortedThree, {}},
      {"deleted on the phone", none,
       [] { std::filesystem::remove("cards/" + FileOf("Ann")); },
       {"Ann Lee Miami 3055550101 ***", three[1], three[2]}, with({three[1], three[2]}, {}),
       {0, 0, 0, 0, 1, 0}},
      {"changed in ORBECK", [](Records& book) { book[0].Store(Field::city, "Doral"); }, nothing,
       {"Ann Lee Doral 3055550101", three[1], three[2]},
       with({"Ann Lee Doral 3055550101"}, {three[1], three[2]}), {1, 0, 0, 0, 0, 0}, {"Ann"}},
      {"new in ORBECK",
       [](Records& book) { book.push_back(Person("Eve", "Orr", "Miami", "3055550104")); }, nothing,
       {three[0], three[1], three[2], "Eve Orr Miami 3055550104"},
       with(three, {"Eve Orr Miami 3055550104"}), {1, 0, 0, 0, 0, 0}},
      {"new in ORBECK, marked", [](Records& book) {
         book.push_back(Person("Eve", "Orr", "Miami", "3055550104"));
         book.back().Store(Field::deleteMark, "***");
       }, nothing, {three[0], three[1], three[2], "Eve Orr Miami 3055550104 ***"}, sortedThree, {}},
      {"removed in ORBECK", RemoveNamed("Bob"), nothing, {three[0], three[2]},
       with({three[0], three[2]}, {}), {0, 1, 0, 0, 0, 0}},
      {"marked in ORBECK", [](Records& book) { book[1].Store(Field::deleteMark, "***"); }, nothing,
       {three[0], "Bob Ray Tampa 8135550102 ***", three[2]}, sortedThree, {}, {"Bob"}},
      {"sorted in ORBECK", [](Records& book) { std::reverse(book.begin(), book.end()); }, nothing,
       {three[2], three[1], three[0]}, sortedThree, {}, {"Ann", "Bob", "Cy"}},
      {"edited, sorted and another removed in ORBECK",
       [](Records& book) {
         book[0].Store(Field::phone1, "3055550199");
         RemoveNamed("Cy")(book);
         std::reverse(book.begin(), book.end());
       },
       nothing, {three[1], "Ann Lee Miami 3055550199"},
       with({three[1], "Ann Lee Miami 3055550199"}, {}), {1, 1, 0, 0, 0, 0}, {"Ann"}},
      {"last name changed in ORBECK, first kept",
       [](Records& book) { book[0].Store(Field::lastName, "Li"); }, nothing,
       {"Ann Li Miami 3055550101", three[1], three[2]},
       with({"Ann Li Miami 3055550101"}, {three[1], three[2]}), {1, 0, 0, 0, 0, 0}, {"Ann"}},
      {"both names changed in ORBECK: a new card",
       [](Records& book) {
         book[0].Store(Field::firstName, "Anna");
         book[0].Store(Field::lastName, "Li");
       },
       nothing, {"Anna Li Miami 3055550101", three[1], three[2]},
       with({"Anna Li Miami 3055550101"}, {three[1], three[2]}), {1, 1, 0, 0, 0, 0}},
      {"different fields changed on both sides: merged",
       [](Records& book) { book[0].Store(Field::phone1, "3055550199"); },
       [] { EditCard("Ann", "Miami", "Doral"); }, {"Ann Lee Doral 3055550199", three[1], three[2]},
       with({"Ann Lee Doral 3055550199"}, {three[1], three[2]}), {1, 0, 0, 1, 0, 0}, {"Ann"}},
      {"the same field changed alike on both sides",
       [](Records& book) { book[0].Store(Field::city, "Doral"); },
       [] { EditCard("Ann", "Miami", "Doral"); }, {"Ann Lee Doral 3055550101", three[1], three[2]},
       with({"Ann Lee Doral 3055550101"}, {three[1], three[2]}), {}, {"Ann"}},
      {"the same field changed apart on both sides: a conflict",
       [](Records& book) { book[0].Store(Field::city, "Hialeah"); },
       [] { EditCard("Ann", "Miami", "Doral"); },
       {"Ann Lee Hialeah 3055550101", three[1], three[2], "Ann Lee Doral 3055550101"},
       with({"Ann Lee Hialeah 3055550101", "Ann Lee Doral 3055550101"}, {three[1], three[2]}),
       {1, 0, 1, 0, 0, 1}, {"Ann"}},
      {"deleted on the phone, changed in ORBECK: a new card",
       [](Records& book) { book[0].Store(Field::city, "Doral"); },
       [] { std::filesystem::remove("cards/" + FileOf("Ann")); },
       {"Ann Lee Doral 3055550101", three[1], three[2]},
       with({"Ann Lee Doral 3055550101"}, {three[1], three[2]}), {1, 0, 0, 0, 0, 0}},
      {"changed on the phone, removed in ORBECK: back as a record", RemoveNamed("Bob"),
       [] { EditCard("Bob", "Tampa", "Tarpon"); }, {three[0], three[2], "Bob Ray Tarpon 8135550102"},
       with({three[0], three[2]}, {"Bob Ray Tarpon 8135550102"}), {0, 0, 1, 0, 0, 0}, {"Bob"}},
      {"deleted on both sides", RemoveNamed("Bob"),
       [] { std::filesystem::remove("cards/" + FileOf("Bob")); }, {three[0], three[2]},
       with({three[0], three[2]}, {}), {}},
  };
  for (const SingleChange& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all("cards");
    std::filesystem::create_directory("cards");
    WriteBook(kThree);
    ASSERT_FALSE(Sync().refused);
    std::map<std::string, std::string> files;
    for (const std::string& first : row.keepTheirFile) files[first] = FileOf(first);
    Records book = Book();
    row.book(book);
    WriteBook(book);
    row.phone();
    const Files phoneSide = Cards();
    const CardSyncResult result = Sync();
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(Summaries(Book()), row.bookAfter);
    EXPECT_EQ(CardSummaries(), row.cardsAfter);
    EXPECT_EQ(result.counts, row.counts) << SyncReport(result.counts);
    for (const auto& [first, name] : files) {
      EXPECT_TRUE(Cards().contains(name)) << first << "'s card " << name << " is gone";
    }
    // A card the sync did not count is as the phone left it.
    if (result.counts.cardsWritten == 0 && result.counts.cardsDeleted == 0) {
      EXPECT_EQ(Cards(), phoneSide);
    }
    // A second sync finds nothing to do.
    const Files once = Cards();
    const std::string bookOnce = ReadFile("BOOK.ORK");
    EXPECT_EQ(Sync().counts, CardSyncCounts{});
    EXPECT_EQ(Cards(), once);
    EXPECT_EQ(ReadFile("BOOK.ORK"), bookOnce);
  }
}

// A first sync (no status) over a folder that holds cards already: the cards a record holds,
// and ORBECK's own whose record changed since they were written, are that record's.
struct FirstSync {
  const char* name;
  std::function<void()> before;  // the folder (and book) before the first sync
  std::vector<std::string> bookAfter;
  std::vector<std::string> cardsAfter;
  CardSyncCounts counts;
  bool cardsKept;  // the cards there before keep their bytes
};

void ExportThree() {
  BookFile book;
  book.Open("BOOK.ORK");
  ExportCardFolder(book, book.RecordCount(), "cards");
}

const std::string kAnnOnThePhone =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-copy-of-ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
    "ADR;TYPE=home:;;;Miami;;;\r\nTEL;TYPE=cell:305-555-0101\r\nEND:VCARD\r\n";

TEST_F(CardSyncTest, AFirstSyncPairsTheCardsThereAndMakesNoDuplicate) {
  const std::vector<std::string> three = {"Ann Lee Miami 3055550101", "Bob Ray Tampa 8135550102",
                                          "Cy Dow Ocala 3525550103"};
  std::vector<std::string> sortedThree = three;
  std::sort(sortedThree.begin(), sortedThree.end());
  const FirstSync rows[] = {
      {"an empty folder", [] {}, three, sortedThree, {3, 0, 0, 0, 0, 0}, true},
      {"the folder export of the book", ExportThree, three, sortedThree, {}, true},
      {"the export, then a record edited in ORBECK",
       [] {
         ExportThree();
         Records book = kThree;
         book[0].Store(Field::city, "Doral");
         WriteBook(book);
       },
       {"Ann Lee Doral 3055550101", three[1], three[2]},
       {"Ann Lee Doral 3055550101", three[1], three[2]}, {1, 0, 0, 0, 0, 0}, false},
      {"the export, then one of its cards edited on the phone",
       [] {
         ExportThree();
         EditCard("Ann", "Miami", "Doral");
       },
       {"Ann Lee Doral 3055550101", three[1], three[2]},
       {"Ann Lee Doral 3055550101", three[1], three[2]}, {0, 0, 0, 1, 0, 0}, true},
      {"the phone's own copy of a record",
       [] { WriteFile("cards/phone-copy-of-ann.vcf", kAnnOnThePhone); }, three, sortedThree,
       {2, 0, 0, 0, 0, 0}, true},
      {"a card of the phone alone", [] { WriteFile("cards/phone-made-1.vcf", kPhoneMade); },
       {three[0], three[1], three[2], "Di Ray 8135550199"},
       {three[0], three[1], three[2], "Di Ray 8135550199"}, {3, 0, 1, 0, 0, 0}, true},
  };
  for (const FirstSync& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all("cards");
    std::filesystem::create_directory("cards");
    WriteBook(kThree);
    row.before();
    const Files there = Cards();
    const CardSyncResult result = Sync();
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(Summaries(Book()), row.bookAfter);
    EXPECT_EQ(CardSummaries(), row.cardsAfter);
    EXPECT_EQ(result.counts, row.counts) << SyncReport(result.counts);
    const Files after = Cards();
    for (const auto& [name, bytes] : there) {
      ASSERT_TRUE(after.contains(name)) << name;
      if (row.cardsKept) {
        EXPECT_EQ(after.at(name), bytes) << name;
      }
    }
    EXPECT_EQ(Sync().counts, CardSyncCounts{});
  }
}

TEST_F(CardSyncTest, ACardThatCannotBeParsedIsReportedAndLeftAlone) {
  WriteBook(kThree);
  const std::string cut = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Half Card\r\n";
  const std::string two = kPhoneMade + kAnnOnThePhone;
  WriteFile("cards/cut.vcf", cut);
  WriteFile("cards/two.vcf", two);
  // A cut card beside a whole one: the file is not one card to write back.
  WriteFile("cards/cut_first.vcf", cut + kPhoneMade);
  WriteFile("cards/cut_last.vcf", kPhoneMade + cut);
  std::string utf16 = "\xff\xfe";
  for (char c : kPhoneMade) utf16 += std::string{c, '\0'};
  WriteFile("cards/utf16.vcf", utf16);
  const CardSyncResult result = Sync();
  EXPECT_EQ(result.counts, (CardSyncCounts{3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Book().size(), 3u);
  EXPECT_EQ(ReadFile("cards/cut.vcf"), cut);
  EXPECT_EQ(ReadFile("cards/two.vcf"), two);
  auto says = [&](const std::string& part) {
    return std::any_of(result.messages.begin(), result.messages.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(says("cards/cut.vcf: ")) << testing::PrintToString(result.messages);
  EXPECT_TRUE(says("cards/two.vcf: holds more than one card; left alone"));
  EXPECT_TRUE(says("cards/cut_first.vcf: holds a damaged card; left alone"));
  EXPECT_TRUE(says("cards/cut_last.vcf: holds more than one card; left alone"));
  EXPECT_EQ(ReadFile("cards/cut_first.vcf"), cut + kPhoneMade);
  EXPECT_EQ(ReadFile("cards/cut_last.vcf"), kPhoneMade + cut);
  EXPECT_TRUE(says("cards/utf16.vcf: cannot be kept as it stands"));
  EXPECT_EQ(ReadFile("cards/utf16.vcf"), utf16);
  // One of the book's cards made unreadable after a sync is left alone, and so is its record.
  const std::string ann = FileOf("Ann");
  WriteFile("cards/" + ann, cut);
  Records book = Book();
  book[0].Store(Field::city, "Doral");
  WriteBook(book);
  const CardSyncResult again = Sync();
  EXPECT_EQ(again.counts, CardSyncCounts{});
  EXPECT_EQ(ReadFile("cards/" + ann), cut);
  EXPECT_EQ(Summary(Book()[0]), "Ann Lee Doral 3055550101");
}

// The phone's deletion marks the record; P removes it, or D brings it back to the phone.
TEST_F(CardSyncTest, ARecordMarkedByThePhonesDeletionComesBackWhenUnmarked) {
  WriteBook(kThree);
  Sync();
  std::filesystem::remove("cards/" + FileOf("Ann"));
  EXPECT_EQ(Sync().counts, (CardSyncCounts{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(Sync().counts, CardSyncCounts{});  // no card made while it stays marked
  Records book = Book();
  ASSERT_TRUE(book[0].IsMarked());
  book[0].Store(Field::deleteMark, "");
  WriteBook(book);
  EXPECT_EQ(Sync().counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CardSummaries().front(), "Ann Lee Miami 3055550101");
  // Marked again by the phone, then removed from the book: nothing more to do.
  std::filesystem::remove("cards/" + FileOf("Ann"));
  Sync();
  RemoveNamed("Ann")(book);
  WriteBook(book);
  EXPECT_EQ(Sync().counts, CardSyncCounts{});
  EXPECT_EQ(CardSummaries().size(), 2u);
}

TEST_F(CardSyncTest, RefusesWhatWouldEmptyASideUnlessForced) {
  WriteBook(kThree);
  Sync();
  const Files synced = Cards();
  const std::string bookBytes = ReadFile("BOOK.ORK");
  // Another book into the folder: forced, it is synced as with a folder never synced.
  WriteFile("OTHER.ORK", test::BookBytes({kThree[0], Person("Eve", "Orr", "Miami", "3055550104")}));
  CardSyncResult other = Sync({}, "OTHER.ORK");
  EXPECT_TRUE(other.refused);
  ASSERT_EQ(other.messages.size(), 1u);
  EXPECT_NE(other.messages[0].find("synced with another book"), std::string::npos);
  EXPECT_EQ(Cards(), synced);
  // The folder emptied.
  for (const auto& [name, bytes] : synced) std::filesystem::remove("cards/" + name);
  EXPECT_TRUE(Sync().refused);
  EXPECT_EQ(ReadFile("BOOK.ORK"), bookBytes);
  EXPECT_EQ(Sync({false, true}).counts, (CardSyncCounts{0, 0, 0, 0, 3, 0}));
  // The book emptied.
  for (const auto& [name, bytes] : synced) WriteFile("cards/" + name, bytes);
  std::filesystem::remove("cards/.orbeck-sync.status");
  WriteBook(kThree);
  Sync();
  WriteBook({});
  EXPECT_TRUE(Sync().refused);
  EXPECT_EQ(Cards(), synced);
  EXPECT_EQ(Sync({false, true}).counts, (CardSyncCounts{0, 3, 0, 0, 0, 0}));
  EXPECT_TRUE(Cards().empty());
  // A folder that is not there.
  EXPECT_TRUE(Sync({}, "BOOK.ORK", "gone").refused);
  EXPECT_FALSE(std::filesystem::exists("gone"));
  // Forced, another book is synced as with a folder never synced: its records and the cards
  // there paired by content, nothing deleted.
  WriteBook(kThree);
  std::filesystem::remove("cards/.orbeck-sync.status");
  Sync();
  other = Sync({false, true}, "OTHER.ORK");
  EXPECT_FALSE(other.refused);
  EXPECT_EQ(other.counts, (CardSyncCounts{1, 0, 2, 0, 0, 0}));
  std::vector<std::string> otherBook = Summaries(test::RecordsOf(ReadFile("OTHER.ORK")));
  std::sort(otherBook.begin() + 2, otherBook.end());  // taken in in the order of the files' names
  EXPECT_EQ(otherBook,
            (std::vector<std::string>{"Ann Lee Miami 3055550101", "Eve Orr Miami 3055550104",
                                      "Bob Ray Tampa 8135550102", "Cy Dow Ocala 3525550103"}));
}

TEST_F(CardSyncTest, ADryRunSaysWhatItWouldDoAndChangesNothing) {
  WriteBook(kThree);
  Sync();
  Records book = Book();
  book[1].Store(Field::city, "Tarpon");
  book.push_back(Person("Eve", "Orr", "Miami", "3055550104"));
  WriteBook(book);
  EditCard("Ann", "Miami", "Doral");
  WriteFile("cards/phone-made-1.vcf", kPhoneMade);
  std::filesystem::remove("cards/" + FileOf("Cy"));
  const std::vector<std::string> names = AllNames();
  Files files;
  for (const std::string& name : names) files[name] = ReadFile("cards/" + name);
  const std::string bookBytes = ReadFile("BOOK.ORK");
  const CardSyncResult dry = Sync({true, false});
  for (const std::string& name : AllNames()) EXPECT_EQ(ReadFile("cards/" + name), files[name]);
  EXPECT_EQ(AllNames(), names);
  EXPECT_EQ(ReadFile("BOOK.ORK"), bookBytes);
  const CardSyncCounts expected{2, 0, 1, 1, 1, 0};
  EXPECT_EQ(dry.counts, expected) << SyncReport(dry.counts);
  EXPECT_EQ(Sync().counts, expected);
  EXPECT_EQ(SyncReport(expected),
            "2 cards written, 0 deleted; 1 record added, 1 changed, 1 marked for deletion; "
            "0 conflicts");
}

TEST_F(CardSyncTest, TheStatusNamesItsBookAndIsReadableByItsOwnerAlone) {
  WriteBook(kThree);
  Sync();
  struct stat info {};
  ASSERT_EQ(::stat("cards/.orbeck-sync.status", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::optional<SyncStatus> status = ParseStatus(ReadFile("cards/.orbeck-sync.status"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->book, (dir_ / "BOOK.ORK").string());
  ASSERT_EQ(status->pairs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const SyncPair& pair = status->pairs[static_cast<std::size_t>(i)];
    EXPECT_EQ(pair.place, i + 1);
    EXPECT_EQ(pair.record, kThree[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pair.file, pair.uid + ".vcf");
    EXPECT_EQ(pair.card, FingerprintOf(ReadFile("cards/" + pair.file)));
  }
  EXPECT_FALSE(std::filesystem::exists("cards/.orbeck-sync.journal"));
}

// An edit in ORBECK rewrites only the properties of the fields it changed: what the phone put
// on the card beyond ORBECK's fields stays byte for byte, and a mobile number keeps its type.
TEST_F(CardSyncTest, AnEditInOrbeckKeepsWhatThePhoneAddedToTheCard) {
  const std::string phoneCard =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-made-7\r\nN:Lee;Ann;;Dr.;\r\nFN:Dr. Ann Lee\r\n"
      "TEL;TYPE=CELL:+1 305-555-0112\r\n"
      "ADR;TYPE=HOME:;;1420 Seagrape Dr;Miami;FL;33135;USA\r\n"
      "EMAIL:ann@example.org\r\nBDAY:1980-02-03\r\nX-PHONE-ONLY:kept\r\nEND:VCARD\r\n";
  WriteBook({});
  WriteFile("cards/phone-made-7.vcf", phoneCard);
  ASSERT_EQ(Sync().counts, (CardSyncCounts{0, 0, 1, 0, 0, 0}));
  // The phone then adds an e-mail; ORBECK changes the city, then the phone.
  std::string card = ReadFile("cards/phone-made-7.vcf");
  card.insert(card.find("END:VCARD"), "EMAIL;TYPE=work:ann@work.example\r\n");
  WriteFile("cards/phone-made-7.vcf", card);
  Records book = Book();
  ASSERT_EQ(book.size(), 1u);
  book[0].Store(Field::city, "Doral");
  WriteBook(book);
  EXPECT_EQ(Sync().counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  const std::string afterCity = ReadFile("cards/phone-made-7.vcf");
  for (const char* kept : {"UID:phone-made-7\r\n", "N:Lee;Ann;;Dr.;\r\n", "FN:Dr. Ann Lee\r\n",
                           "TEL;TYPE=CELL:+1 305-555-0112\r\n", "EMAIL:ann@example.org\r\n",
                           "EMAIL;TYPE=work:ann@work.example\r\n", "BDAY:1980-02-03\r\n",
                           "X-PHONE-ONLY:kept\r\n"}) {
    EXPECT_NE(afterCity.find(kept), std::string::npos) << kept << " in\n" << afterCity;
  }
  EXPECT_NE(afterCity.find("ADR;TYPE=HOME:;;1420 Seagrape Dr;Doral;FL;33135;USA\r\n"),
            std::string::npos) << afterCity;
  book = Book();
  book[0].Store(Field::phone1, "3055550199");
  WriteBook(book);
  EXPECT_EQ(Sync().counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  const std::string afterPhone = ReadFile("cards/phone-made-7.vcf");
  EXPECT_NE(afterPhone.find("TEL;TYPE=CELL:(305)555-0199\r\n"), std::string::npos) << afterPhone;
  EXPECT_EQ(afterPhone.find("0112"), std::string::npos) << afterPhone;
  EXPECT_NE(afterPhone.find("EMAIL;TYPE=work:ann@work.example\r\n"), std::string::npos);
  EXPECT_EQ(Sync().counts, CardSyncCounts{});
}

// What the record cannot hold stays on the card through edits in ORBECK of the fields beside
// it: a street and a given name longer than their fields, a name's prefix and suffix.
TEST_F(CardSyncTest, AnEditInOrbeckKeepsTheCardsLongerTexts) {
  const std::string street = "12345 Extraordinarily Long Boulevard West";  // 41 characters
  const std::string given = "Maximiliano-Alexander-Bartholomew";
  WriteBook({});
  WriteFile("cards/long.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:long\r\nN:Smith;" + given +
                                  ";;Dr.;Jr.\r\nFN:Dr. " + given + " Smith Jr.\r\nADR:;;" +
                                  street + ";Miami;FL;33101;USA\r\nEND:VCARD\r\n");
  ASSERT_EQ(Sync().counts, (CardSyncCounts{0, 0, 1, 0, 0, 0}));
  Records book = Book();
  book[0].Store(Field::city, "Orlando");
  book[0].Store(Field::zipCode, "32801");
  WriteBook(book);
  EXPECT_EQ(Sync().counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  std::string card = ReadFile("cards/long.vcf");
  EXPECT_NE(card.find("\r\nADR:;;" + street + ";Orlando;FL;32801;USA\r\n"), std::string::npos)
      << card;
  book = Book();
  book[0].Store(Field::lastName, "Jones");
  WriteBook(book);
  EXPECT_EQ(Sync().counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  card = ReadFile("cards/long.vcf");
  EXPECT_NE(card.find("\r\nN:Jones;" + given + ";;Dr.;Jr.\r\nFN:Dr. " + given + " Jones Jr.\r\n"),
            std::string::npos) << card;
  EXPECT_NE(card.find(street), std::string::npos) << card;
  EXPECT_EQ(Sync().counts, CardSyncCounts{});
}

// A phone's card in Windows-1252 stays in it when ORBECK changes a field of it.
TEST_F(CardSyncTest, ACardInWindows1252StaysInIt) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:w\r\nN:M\xfcller;J\xfcrgen;;;\r\n"
      "FN:J\xfcrgen M\xfcller\r\nADR:;;Hauptstra\xdf" "e 1;K\xf6ln;;50667;\r\nEND:VCARD\r\n";
  WriteBook({});
  WriteFile("cards/w.vcf", card);
  ASSERT_EQ(Sync().counts, (CardSyncCounts{0, 0, 1, 0, 0, 0}));
  Records book = Book();
  ASSERT_EQ(book[0].Trimmed(Field::lastName), "M\x81ller");
  book[0].Store(Field::city, "D\x81ren");
  WriteBook(book);
  EXPECT_EQ(Sync().counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  std::string expected = card;
  expected.replace(expected.find("K\xf6ln"), 4, "D\xfcren");
  EXPECT_EQ(ReadFile("cards/w.vcf"), expected);
  EXPECT_EQ(Sync().counts, CardSyncCounts{});
}

// A journal of the status whose change names a pair the status lacks, or whose card write
// names a file outside the folder, is damaged: the sync fails, naming it, and writes nothing.
TEST_F(CardSyncTest, ADamagedJournalFailsTheSyncAndWritesNothing) {
  WriteBook(kThree);
  Sync();
  const std::optional<SyncStatus> known = ParseStatus(ReadFile("cards/.orbeck-sync.status"));
  ASSERT_TRUE(known);
  const std::string bookBytes = ReadFile("BOOK.ORK");
  SyncJournal pastTheStatus{known->generation, {}};
  pastTheStatus.changes.push_back({known->pairs.size(), std::nullopt, {}, {}});
  SyncJournal outside{known->generation, {}};
  outside.changes.push_back(
      {std::nullopt, std::nullopt, {{"../BOOK.ORK", FingerprintOf(bookBytes), std::nullopt}}, {}});
  for (const SyncJournal& journal : {pastTheStatus, outside}) {
    WriteFile("cards/.orbeck-sync.journal", JournalText(journal));
    try {
      Sync();
      ADD_FAILURE() << "no failure";
    } catch (const PlatformFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(".orbeck-sync.journal (damaged"), std::string::npos)
          << failure.what();
    }
    EXPECT_EQ(ReadFile("BOOK.ORK"), bookBytes);
  }
}

// A run killed after its journal, then the phone's change to a card the run was to rewrite:
// the next run leaves that card to the phone, and merges both changes against what the last
// whole sync knew.
TEST_F(CardSyncTest, AKilledRunsWriteOverACardChangedSinceIsNotMade) {
  WriteBook(kThree);
  Sync();
  Records book = Book();
  book[0].Store(Field::city, "Doral");
  WriteBook(book);
  const std::string ann = FileOf("Ann");
  const std::string status = ReadFile("cards/.orbeck-sync.status");
  const std::optional<SyncStatus> known = ParseStatus(status);
  ASSERT_TRUE(known);
  ASSERT_EQ(known->pairs[0].file, ann);
  SyncPair to = known->pairs[0];
  const std::string planned = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + to.uid + "\r\nN:Lee;Ann;;;\r\n"
                              "END:VCARD\r\n";
  to.card = FingerprintOf(planned);
  to.record = book[0];
  SyncJournal journal{known->generation, {}};
  journal.changes.push_back({0, to, {{ann, known->pairs[0].card, planned}}, {}});
  WriteFile("cards/.orbeck-sync.journal", JournalText(journal));
  EditCard("Ann", "END:VCARD", "EMAIL:ann@example.org\r\nEND:VCARD");
  const CardSyncResult result = Sync();
  EXPECT_EQ(result.counts, (CardSyncCounts{1, 0, 0, 0, 0, 0}));
  const std::string card = ReadFile("cards/" + ann);
  EXPECT_NE(card.find("EMAIL:ann@example.org\r\n"), std::string::npos) << card;
  EXPECT_NE(card.find(";Doral;"), std::string::npos) << card;
  EXPECT_EQ(Summaries(Book())[0], "Ann Lee Doral 3055550101");
  EXPECT_FALSE(std::filesystem::exists("cards/.orbeck-sync.journal"));
  EXPECT_EQ(Sync().counts, CardSyncCounts{});
}

// A journal whose status was written already (the run was killed before removing it) is
// dropped: none of its writes is made again.
TEST_F(CardSyncTest, AJournalOfAStatusWrittenAlreadyIsDropped) {
  WriteBook(kThree);
  Sync();
  const std::optional<SyncStatus> known = ParseStatus(ReadFile("cards/.orbeck-sync.status"));
  ASSERT_TRUE(known);
  SyncJournal stale{known->generation - 1, {}};
  stale.changes.push_back({std::nullopt, std::nullopt, {{"stale.vcf", std::nullopt, "x"}},
                           {{4, std::nullopt, kThree[0]}}});
  WriteFile("cards/.orbeck-sync.journal", JournalText(stale));
  EXPECT_EQ(Sync().counts, CardSyncCounts{});
  EXPECT_FALSE(std::filesystem::exists("cards/stale.vcf"));
  EXPECT_FALSE(std::filesystem::exists("cards/.orbeck-sync.journal"));
  EXPECT_EQ(Book().size(), 3u);
}

// Killed at any moment and run again, a sync ends as an uninterrupted one does: the same book,
// the same cards, no temporary file, nothing left for a further sync to do.
TEST_F(CardSyncTest, KilledAtAnyMomentAndRunAgainItEndsAsAnUninterruptedRun) {
  Records book;
  for (int i = 0; i < 400; ++i) {
    book.push_back(Person("First" + std::to_string(i), "Last" + std::to_string(i % 97), "Miami",
                          std::to_string(3055550000 + i)));
  }
  WriteBook(book);
  Sync();
  // Changes on both sides: edits, removals, additions and a sort in the book; edits,
  // deletions and new cards on the phone, some of the same contacts.
  for (int i = 0; i < 400; i += 9) book[static_cast<std::size_t>(i)].Store(Field::city, "Doral");
  for (int i = 0; i < 40; ++i) book.push_back(Person("New" + std::to_string(i), "Added", "Ocala", ""));
  std::erase_if(book, [](const AddressRecord& r) { return r.Trimmed(Field::firstName).ends_with("7"); });
  std::reverse(book.begin(), book.end());
  WriteBook(book);
  const Files synced = Cards();
  int n = 0;
  for (const auto& [name, bytes] : synced) {
    if (n % 11 == 0) std::filesystem::remove("cards/" + name);
    if (n % 13 == 0 && bytes.find("Miami") != std::string::npos) {
      std::string edited = bytes;
      WriteFile("cards/" + name, edited.replace(edited.find("Miami"), 5, "Tampa"));
    }
    if (n % 17 == 0) {
      std::string made = kPhoneMade;
      WriteFile("cards/phone-" + std::to_string(n) + ".vcf",
                made.replace(made.find("phone-made-1"), 12, "phone-" + std::to_string(n)));
    }
    ++n;
  }
  ExpectKilledRunsEndAsTheWholeRun([](const CardSyncResult& whole) {
    ASSERT_GT(whole.counts.conflicts, 0);
    ASSERT_GT(whole.counts.recordsMarked, 0);
  });
}

// The same for a first sync of another program's cards into a book that holds some of them
// already: the records of the cards are appended.
TEST_F(CardSyncTest, KilledAtAnyMomentAFirstSyncOfAFoldersCardsEndsAsAnUninterruptedRun) {
  Records book;
  for (int i = 0; i < 300; ++i) {
    book.push_back(Person("First" + std::to_string(i), "Last" + std::to_string(i % 97), "Miami",
                          std::to_string(3055550000 + i)));
  }
  WriteBook(book);
  std::filesystem::create_directory("made");
  Sync({}, "BOOK.ORK", "made");
  int n = 0;
  for (auto [name, bytes] : Cards("made")) {  // under UIDs of another program
    const auto uid = bytes.find("\r\nUID:") + 2;
    const std::string other = "other-" + std::to_string(n++);
    bytes.replace(uid, bytes.find("\r\n", uid) - uid, "UID:" + other);
    WriteFile("cards/" + other + ".vcf", bytes);
  }
  book.resize(20);
  WriteBook(book);
  ExpectKilledRunsEndAsTheWholeRun([](const CardSyncResult& whole) {
    ASSERT_EQ(whole.counts, (CardSyncCounts{0, 0, 280, 0, 0, 0}));
  });
}

}  // namespace
}  // namespace orbeck
