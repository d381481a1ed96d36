#include "exchange/card_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/book_file.h"
#include "support/book_builder.h"
#include "support/book_test.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

// What a file of the folder is: its bytes, and what a rewrite changes even with the same bytes.
struct FileState {
  std::string bytes;
  ino_t inode;
  long long mtimeNs;
  bool operator==(const FileState&) const = default;
};
using Folder = std::map<std::string, FileState>;

const std::string kForeign =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:phone-made-1\r\nFN:Di Ray\r\nN:Ray;Di;;;\r\n"
    "TEL;TYPE=cell:+1 813 555 0199\r\nEMAIL:di@example.org\r\nEND:VCARD\r\n";

struct Step {
  const char* name;
  std::function<void(std::vector<AddressRecord>&)> change;  // to the book, before the export
  int written;  // files the export makes or replaces
  int removed;  // files it removes
  // What a sync brings into the folder after the export.
  std::function<void(const std::string& dir)> elsewhere;
  // Records appended by the import of the folder after that, as first names.
  std::vector<std::string> imported;
};

class CardFolderTest : public test::InTempDir {
 protected:
  static Folder Snapshot(const std::string& dir) {
    Folder folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      struct stat info {};
      ::stat(entry.path().c_str(), &info);
      folder[entry.path().filename()] = {ReadFile(entry.path()), info.st_ino,
                                         info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
    }
    return folder;
  }
  FolderExport Export(const std::vector<AddressRecord>& records) {
    WriteFile("BOOK.ORK", test::BookBytes(records));
    BookFile book;
    book.Open("BOOK.ORK");
    return ExportCardFolder(book, book.RecordCount(), "cards");
  }
  // Imports the folder into the book and returns the first names of the records it appended.
  std::vector<std::string> Import(std::vector<AddressRecord>& records, ImportResult& result) {
    WriteFile("BOOK.ORK", test::BookBytes(records));
    BookFile book;
    book.Open("BOOK.ORK");
    result = ImportCardFolder("cards", book, book.RecordCount());
    std::vector<std::string> names;
    for (int n = static_cast<int>(records.size()) + 1; n <= book.RecordCount(); ++n) {
      records.push_back(book.Read(n));
      names.push_back(records.back().Trimmed(Field::firstName));
    }
    return names;
  }
};

// The folder mirrors the book through every kind of change, rewriting only the cards that
// changed: a sync tool then sends no more than those. Each step changes the book or the
// folder, exports, checks which files changed and how, then imports the folder back.
TEST_F(CardFolderTest, MirrorsTheBookAndTakesBackOnlyCardsMadeOrChangedElsewhere) {
  const AddressRecord ann =
      test::FilledPerson("Ann", "Lee", {{Field::city, "Miami"}, {Field::phone1, "3055550100"}});
  std::vector<AddressRecord> records = {
      ann, test::FilledPerson("Bo", "Day", {{Field::city, "Tampa"}, {Field::phone1, "3055550100"}}),
      test::FilledPerson("Cy", "Young", {{Field::city, "Ocala"}, {Field::phone1, "3055550100"}}),
      ann};
  auto same = [](auto&) {};
  auto nothing = [](auto&) {};
  const Step steps[] = {
      {"a fresh folder", same, 4, 0, nothing, {}},
      {"nothing changed", same, 0, 0, nothing, {}},
      {"a record edited", [](auto& book) { book[1].Store(Field::city, "Naples"); }, 1, 1, nothing, {}},
      {"the book sorted", [](auto& book) { std::reverse(book.begin(), book.end()); }, 0, 0, nothing, {}},
      {"a record removed",
       [](auto& book) {
         std::erase_if(book, [](auto& r) { return r.Trimmed(Field::firstName) == "Cy"; });
       },
       0, 1,
       [](auto& dir) {
         WriteFile(dir + "/phone-made-1.vcf", kForeign);
         WriteFile(dir + "/notes.txt", "not a card");
       },
       {"Di"}},
      // The card made elsewhere stands in the book now, and goes into the folder as ORBECK's
      // card too; the other program's file stays, and its record is not taken again.
      {"a card made elsewhere imported", same, 1, 0,
       [](auto& dir) {
         for (const auto& entry : std::filesystem::directory_iterator(dir)) {
           std::string card = ReadFile(entry.path());
           const auto at = card.find("N:Day;Bo;");
           if (at != std::string::npos) WriteFile(entry.path(), card.replace(at, 9, "N:Day;Bob;"));
         }
       },
       {"Bob"}},
      // The edit came back as a new record; the card of the record it was made from is written
      // as the book has it again.
      {"an ORBECK card edited elsewhere imported", same, 2, 0, nothing, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(records);
    const Folder changed = std::filesystem::exists("cards") ? Snapshot("cards") : Folder{};
    const FolderExport done = Export(records);
    EXPECT_EQ(done.written, step.written);
    EXPECT_EQ(done.removed, step.removed);
    const Folder after = Snapshot("cards");
    // Every file the export did not count is as it was, bytes, inode and time stamp.
    int made = 0;
    int gone = 0;
    for (const auto& [name, state] : after) {
      auto old = changed.find(name);
      if (old == changed.end() || !(old->second == state)) ++made;
    }
    for (const auto& [name, state] : changed) gone += after.contains(name) ? 0 : 1;
    EXPECT_EQ(made, step.written);
    EXPECT_EQ(gone, step.removed);
    // One card file per record, named by its UID, plus the files of others.
    int own = 0;
    for (const auto& [name, state] : after) {
      if (!name.starts_with("orbeck-")) continue;
      ++own;
      EXPECT_NE(state.bytes.find("UID:" + name.substr(0, name.size() - 4) + "\r\n"),
                std::string::npos) << name;
    }
    EXPECT_EQ(own, static_cast<int>(records.size()));
    if (changed.contains("phone-made-1.vcf")) {  // another program's files, left alone
      EXPECT_EQ(after.at("phone-made-1.vcf").bytes, kForeign);
      EXPECT_EQ(after.at("notes.txt").bytes, "not a card");
    }
    step.elsewhere("cards");
    ImportResult result;
    EXPECT_EQ(Import(records, result), step.imported);
    EXPECT_EQ(result.stop, ImportStop::none);
  }
  EXPECT_EQ(records.back().Trimmed(Field::lastName), "Day");
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](auto& r) { return r.Trimmed(Field::firstName) == "Bo"; }), 1);
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](auto& r) { return r.Trimmed(Field::firstName) == "Di"; }), 1);
}

// A card another program rewrote without changing what it holds of its record (its lines in
// another order, a property the record lacks added) is left as it is: what was added stays.
TEST_F(CardFolderTest, LeavesACardRewrittenElsewhereThatHoldsTheSameRecord) {
  const std::vector<AddressRecord> records = {
      test::FilledPerson("Ann", "Lee", {{Field::city, "Miami"}, {Field::phone1, "3055550100"}})};
  Export(records);
  const auto entry = *std::filesystem::directory_iterator("cards");
  std::string card = ReadFile(entry.path());
  card.insert(card.find("END:VCARD"), "EMAIL:ann@example.org\r\n");
  WriteFile(entry.path(), card);
  const FolderExport done = Export(records);
  EXPECT_EQ(done.written, 0);
  EXPECT_EQ(ReadFile(entry.path()), card);
}

TEST_F(CardFolderTest, AFolderThatCannotBeListedIsReportedAsUnreadable) {
  BookFile book;
  book.Open("BOOK.ORK");
  const ImportResult result = ImportCardFolder("missing", book, 0);
  EXPECT_EQ(result.stop, ImportStop::unreadableFile);
  EXPECT_EQ(result.imported, 0);
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_NE(result.messages[0].find("missing"), std::string::npos);
}

}  // namespace
}  // namespace orbeck
