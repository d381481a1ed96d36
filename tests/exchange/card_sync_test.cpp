#include "exchange/card_sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

AddressRecord RecordOfCard(const std::string& bytes) {
  TextReader file{std::string(bytes), CodesetRuleOf(ExchangeFormat::vcf)};
  VCardRecordReader reader;
  const ExchangeText text;
  ImportLog log;
  AddressRecord record;
  EXPECT_TRUE(reader.Next(file, text, record, log)) << bytes;
  return record;
}

const std::string kPhoneMade =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-made-1\r\nFN:Di Ray\r\nN:Ray;Di;;;\r\n"
    "TEL;TYPE=cell:+1 813 555 0199\r\nEMAIL:di@example.org\r\nEND:VCARD\r\n";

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

}  // namespace
}  // namespace orbeck
