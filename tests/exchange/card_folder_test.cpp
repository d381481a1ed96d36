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
#include "exchange/field_text.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_writer.h"
#include "platform/failure.h"
#include "platform/files/locked_folder.h"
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
      if (entry.path().filename() == ".orbeck.lock") continue;  // the folder's lock, no card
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
// Two people of the folder's tests, each with a phone.
AddressRecord Ann() {
  return test::FilledPerson("Ann", "Lee", {{Field::city, "Miami"}, {Field::phone1, "3055550100"}});
}
AddressRecord Bo() {
  return test::FilledPerson("Bo", "Day", {{Field::city, "Tampa"}, {Field::phone1, "3055550100"}});
}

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
      // The edit came back as a new record with a card of its own; the edited file stays as
      // it is, so the record it was made from gets no card of its own (the export says so).
      {"an ORBECK card edited elsewhere imported", same, 1, 0, nothing, {}},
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
      Ann()};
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

// Whether one of messages holds every one of parts.
bool SaysAll(const std::vector<std::string>& messages, std::initializer_list<std::string> parts) {
  return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
    return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
      return message.find(part) != std::string::npos;
    });
  });
}

// A file is ORBECK's own only when what it holds still gives the UID its name carries: another
// program's file under such a name is never removed nor overwritten, and the export says so.
TEST_F(CardFolderTest, AnotherProgramsFileUnderAnOrbeckNameIsLeftAloneAndReported) {
  const std::vector<AddressRecord> records = {Ann()};
  const std::string annCard = "cards/" + VCardUidOf(records[0], ExchangeText()) + ".vcf";
  std::filesystem::create_directory("cards");
  const std::string stale = "cards/orbeck-0123456789abcdef.vcf";
  WriteFile(stale, kForeign);
  WriteFile(annCard, kForeign);
  const FolderExport done = Export(records);
  EXPECT_EQ(done.written, 0);
  EXPECT_EQ(done.removed, 0);
  EXPECT_EQ(ReadFile(stale), kForeign);
  EXPECT_EQ(ReadFile(annCard), kForeign);
  EXPECT_TRUE(SaysAll(done.messages, {stale, "not removed"})) << testing::PrintToString(done.messages);
  EXPECT_TRUE(SaysAll(done.messages, {annCard, "card not written"}))
      << testing::PrintToString(done.messages);
}

// An ORBECK card edited on the phone and synced back, met by an export before the import (as
// on a timer): the edit stays in the folder, whether its record is as it was or was edited in
// the book meanwhile, and the import then takes it in.
TEST_F(CardFolderTest, APhoneEditedCardOutlivesAnExportBeforeTheImport) {
  std::vector<AddressRecord> records = {Ann(), Bo()};
  Export(records);
  const ExchangeText text;
  const std::string ann = "cards/" + VCardUidOf(records[0], text) + ".vcf";
  const std::string bo = "cards/" + VCardUidOf(records[1], text) + ".vcf";
  for (const std::string& file : {ann, bo}) {
    std::string card = ReadFile(file);
    const auto at = card.find("TEL;TYPE=HOME:");
    ASSERT_NE(at, std::string::npos);
    const auto end = card.find("\r\n", at);
    WriteFile(file, card.replace(at, end - at, "TEL;TYPE=HOME:305-555-0199"));
  }
  const std::string annEdited = ReadFile(ann);
  const std::string boEdited = ReadFile(bo);
  records[1].Store(Field::city, "Naples");  // Bo's record edited in the book too
  const FolderExport done = Export(records);
  EXPECT_EQ(done.written, 1);  // Bo's new card
  EXPECT_EQ(done.removed, 0);
  EXPECT_EQ(ReadFile(ann), annEdited);
  EXPECT_EQ(ReadFile(bo), boEdited);
  EXPECT_TRUE(SaysAll(done.messages, {ann, "changed since ORBECK wrote it"}));
  EXPECT_TRUE(SaysAll(done.messages, {bo, "not removed"}));
  ImportResult result;
  std::vector<std::string> imported = Import(records, result);
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(imported, (std::vector<std::string>{"Ann", "Bo"}));
  EXPECT_EQ(records[2].Trimmed(Field::phone1) + records[3].Trimmed(Field::phone1),
            "30555501993055550199");
}

// Something that is not a file under a card's name (a directory) is reported and left alone,
// under the name of a record's card or of a card no record gives, and the export goes on.
TEST_F(CardFolderTest, ADirectoryUnderACardsNameIsReportedAndLeftAlone) {
  const std::vector<AddressRecord> records = {Ann(), Bo()};
  const std::string ann = "cards/" + VCardUidOf(records[0], ExchangeText()) + ".vcf";
  std::filesystem::create_directories(ann);
  std::filesystem::create_directories("cards/orbeck-0123456789abcdef.vcf");
  for (int run = 0; run < 2; ++run) {
    const FolderExport done = Export(records);
    EXPECT_EQ(done.written, run == 0 ? 1 : 0);
    EXPECT_TRUE(SaysAll(done.messages, {ann, "not a file"}));
    EXPECT_TRUE(SaysAll(done.messages, {"cards/orbeck-0123456789abcdef.vcf", "not a file"}));
  }
  EXPECT_TRUE(std::filesystem::is_directory(ann));
  ImportResult result;
  std::vector<AddressRecord> none;
  Import(none, result);
  EXPECT_TRUE(SaysAll(result.messages, {ann, "not a regular file"}));
}

// One run holds a folder at a time: an export or import of a folder another run holds is
// refused with a message naming it, and the folder is not changed.
TEST_F(CardFolderTest, AFolderAnotherRunHoldsIsRefused) {
  const std::vector<AddressRecord> records = {Ann()};
  Export(records);
  const Folder before = Snapshot("cards");
  const LockedFolder other = LockedFolder::Open("cards", LockedFolder::Use::write);
  const std::vector<AddressRecord> changed = {Bo()};
  try {
    Export(changed);
    ADD_FAILURE() << "a second export ran";
  } catch (const PlatformFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("Folder in use: cards/"), std::string::npos);
  }
  ImportResult result;
  std::vector<AddressRecord> book;
  EXPECT_TRUE(Import(book, result).empty());
  EXPECT_EQ(result.stop, ImportStop::unreadableFile);
  EXPECT_TRUE(SaysAll(result.messages, {"Folder in use: cards/"}));
  EXPECT_EQ(Snapshot("cards"), before);
}

// A folder that sync keeps is refused by export and import alike, pointing to sync.
TEST_F(CardFolderTest, AFolderThatSyncKeepsIsRefused) {
  std::filesystem::create_directory("cards");
  WriteFile("cards/" + std::string(kSyncStatusName), "status");
  WriteFile("cards/phone-made-1.vcf", kForeign);
  const Folder before = Snapshot("cards");
  const std::vector<AddressRecord> records = {Ann()};
  try {
    Export(records);
    ADD_FAILURE() << "exported";
  } catch (const PlatformFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("orbeck sync BOOK cards/"), std::string::npos)
        << failure.what();
  }
  ImportResult result;
  std::vector<AddressRecord> book;
  EXPECT_TRUE(Import(book, result).empty());
  EXPECT_EQ(result.stop, ImportStop::refusedFile);
  EXPECT_TRUE(SaysAll(result.messages, {"cards/", "orbeck sync"}));
  EXPECT_EQ(Snapshot("cards"), before);
}

}  // namespace
}  // namespace orbeck
