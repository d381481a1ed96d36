/*
 * Runs the main menu items through the real loop and recognises each command by its effect on the
 * screen, the book, the printed text or the serial log. One table of cases serves both ways of
 * choosing an item, by letter and by bar with Enter. The script may run out inside a command that
 * waits for input, and the case then checks the state at that moment. A second fixture runs longer
 * key sequences on books of its own and requires that the script is used up without the loop
 * returning. The last test looks at the row texts alone, with no loop.
 */
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "app/main_loop.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_codes.h"
#include "support/book_builder.h"
#include "support/book_test.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::MakeRecord;
using test::operator+;

// Each of the seventeen items run through the real menu on a book of three records, Ann (two
// phones), Bob (marked for deletion) and Cy. A command is known by what it does, so a swap of
// two rows fails here even where the texts stay in place.
class MainMenu : public test::InTempDir {
 public:
  // Overriding SetUp hides the one of the base class, so it is called explicitly, before any file
  // is written. The members are public because RunCase and the check lambdas reach them from
  // outside the class.
  void SetUp() override {
    InTempDir::SetUp();
    WriteFile("FRIENDS.ORK",
              test::BookBytes({MakeRecord({{Field::firstName, "Ann"},
                                           {Field::phone1, "4085551111"},
                                           {Field::phone2, "4085552222"}}),
                               MakeRecord({{Field::firstName, "Bob"}, {Field::deleteMark, "***"}}),
                               MakeRecord({{Field::firstName, "Cy"}})}));
    // Input for item N, which takes the book from 3 records to 4. Item M writes over the same
    // file; Ann does not occur in it beforehand, so finding her there proves the export.
    WriteFile("IN.ASC", "\"Dee\",\"Dow\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    program.bookFileName = "FRIENDS.ORK";
    program.config.exportAllFields = "YES";
    program.config.commDevice = "COM1:";
    OpenBook(program);
    DrawMainScreen(platform.console());
  }
  std::string ScreenText(int row, int col, int width) {
    return platform.console().buffer().Text(row, col, width);
  }
  using InTempDir::ReadFile;
  // Searches row by row over 80 columns, so a text broken across two rows is not found.
  bool ScreenHas(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (ScreenText(row, 1, 80).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Asks the book for the record instead of looking at the screen. Numbers start at 1, as in
  // currentRecord.
  bool DiskMarked(int number) { return program.book.Read(number).IsMarked(); }

  HeadlessPlatform platform;
  Program program;
};

struct MenuCase {
  // Serves as the hot key, as the number of bar steps (letter - 'A') and as the test name, so it
  // must be unique and in upper case.
  char letter;
  int startAt;              // the current record when the menu is shown
  test::KeyScript keysAfter;  // typed once the command runs
  std::function<void(MainMenu&)> check;
};
void PrintTo(const MenuCase& c, std::ostream* out) { *out << "item " << c.letter; }

// D starts on Bob, who is marked; at Ann the check would pass even if the command did nothing. H
// steps back from 1 and wraps to 3. With no keysAfter, the script runs out at the first key read
// after the menu choice.
const MenuCase kCases[] = {
    {'A', 1, {}, [](MainMenu& t) {
       EXPECT_EQ(t.ScreenText(20, 48, 2), " 4") << "the add form counts the next record";
       EXPECT_EQ(t.ScreenText(4, 43, 3), "   ");
     }},
    {'B', 1, {}, [](MainMenu& t) {
       // The name alone would not tell the edit form from the plain view of record 1, hence the
       // cursor check.
       EXPECT_EQ(t.ScreenText(4, 43, 3), "Ann");
       EXPECT_TRUE(t.platform.console().buffer().cursor.visible) << "the edit form waits in a field";
     }},
    {'C', 1, {}, [](MainMenu& t) { EXPECT_TRUE(t.DiskMarked(1)); }},
    {'D', 2, {}, [](MainMenu& t) { EXPECT_FALSE(t.DiskMarked(2)); }},
    {'E', 1, {}, [](MainMenu& t) { EXPECT_TRUE(t.ScreenHas("Locate a record")); }},
    {'F', 1, {}, [](MainMenu& t) {
       EXPECT_TRUE(t.ScreenHas("Select field to sort on"));
     }},
    {'G', 1, {}, [](MainMenu& t) { EXPECT_EQ(t.program.currentRecord, 2); }},
    {'H', 1, {}, [](MainMenu& t) { EXPECT_EQ(t.program.currentRecord, 3); }},
    {'I', 1, {key::kDown, key::kEnter}, [](MainMenu& t) {
       // "Print all records": the listing carries the phones, the labels do not.
       EXPECT_NE(t.platform.printed.find("(408)555-1111 (408)555-2222"), std::string::npos);
     }},
    {'J', 1, {key::kDown, key::kEnter}, [](MainMenu& t) {
       // Takes the same two keys as item I, so the missing phone is what tells labels from the
       // listing.
       EXPECT_EQ(t.platform.printed.substr(0, 4), "Ann ");
       EXPECT_EQ(t.platform.printed.find("555-1111"), std::string::npos);
     }},
    {'K', 1, {}, [](MainMenu& t) {
       // Dialled digits carry no dash, unlike the printed 555-1111. The two phones end
       // differently, so K and L cannot pass for each other.
       EXPECT_NE(t.platform.serialLog.find("5551111"), std::string::npos) << t.platform.serialLog;
     }},
    {'L', 1, {}, [](MainMenu& t) {
       EXPECT_NE(t.platform.serialLog.find("5552222"), std::string::npos) << t.platform.serialLog;
     }},
    {'M', 1, {'I', 'N', key::kEnter}, [](MainMenu& t) {
       // M and N get the same keys, and the total tells them apart: an export leaves 3, an import
       // makes 4. The typed name IN leads to the file IN.ASC.
       EXPECT_EQ(t.program.totalRecords, 3);
       EXPECT_NE(t.ReadFile("IN.ASC").find("Ann"), std::string::npos) << "the book was exported";
     }},
    {'N', 1, {'I', 'N', key::kEnter}, [](MainMenu& t) { EXPECT_EQ(t.program.totalRecords, 4); }},
    {'O', 1, {}, [](MainMenu& t) { EXPECT_TRUE(t.ScreenHas("Change address books")); }},
    {'P', 1, {}, [](MainMenu& t) {
       // Bob is the one marked record, so 3 records become 2 and Cy moves from place 3 to place 2.
       EXPECT_EQ(t.program.totalRecords, 2);
       EXPECT_EQ(t.program.book.Read(2).Raw(Field::firstName).substr(0, 2), "Cy");
     }},
    {'Q', 1, {}, [](MainMenu& t) { EXPECT_TRUE(t.ScreenHas("O R B E C K")); }},
};

// Runs the menu on the given keys until the script runs out (or the program ends), then checks.
void RunCase(MainMenu& t, const MenuCase& c, const std::string& menuKeys) {
  t.program.currentRecord = c.startAt;
  test::AddKeys(t.platform, test::Typed(menuKeys) + c.keysAfter);
  try {
    // Both endings are accepted, a return or ScriptExhausted; any other exception still fails the
    // test. Q gets no key for its title panel, so the script runs out while the panel is on the
    // screen.
    RunMainLoop(t.program, t.platform);
  } catch (const ScriptExhausted&) {
  }
  c.check(t);
}

class MainMenuByLetter : public MainMenu, public testing::WithParamInterface<MenuCase> {};

TEST_P(MainMenuByLetter, RunsItsCommand) {
  const MenuCase& c = GetParam();
  RunCase(*this, c, std::string(1, c.letter));
  EXPECT_EQ(platform.console().beepCount(), 0);
}

TEST_P(MainMenuByLetter, LowerCaseLetterRunsTheSameCommand) {
  const MenuCase& c = GetParam();
  // For 'C' this is 'C' - 'A' + 'a' = 'c'. The sum is an int, hence the cast.
  RunCase(*this, c, std::string(1, static_cast<char>(c.letter - 'A' + 'a')));
}

INSTANTIATE_TEST_SUITE_P(Rows, MainMenuByLetter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MenuCase>& row) {
                           return std::string(1, row.param.letter);
                         });

class MainMenuByBar : public MainMenu, public testing::WithParamInterface<MenuCase> {};

TEST_P(MainMenuByBar, BarAndEnterRunItsCommand) {
  const MenuCase& c = GetParam();
  program.currentRecord = c.startAt;
  // The bar starts on item A, so A needs no step down, C needs 2 and Q needs 16. RunCase takes its
  // menu keys as text, so the script is put together here from key codes.
  test::AddKeys(platform, test::Repeat(key::kDown, c.letter - 'A') + key::kEnter + c.keysAfter);
  try {
    RunMainLoop(program, platform);
  } catch (const ScriptExhausted&) {
  }
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Rows, MainMenuByBar, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MenuCase>& row) {
                           return std::string(1, row.param.letter);
                         });

// Commands run from the menu on a book of their own, until the key script runs out at the next
// menu.
class MenuCommands : public test::BookTest {
 protected:
  void RunWithBook(const std::vector<AddressRecord>& records, std::string_view keys,
                   int current = 1) {
    OpenBook("FRIENDS.ORK", records, "FRIENDS.ORK");
    // An empty book gives min(1, 0) = 0, the current record of a book without records; a larger
    // request is cut to the last record.
    program_.currentRecord = std::min(current, program_.totalRecords);
    DrawMainScreen(platform.console());
    platform.AddKeys(keys);
    EXPECT_THROW(RunMainLoop(program_, platform), ScriptExhausted);
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
  HeadlessPlatform platform;
};

// The serial log expected from one complete dial, from open to close. Joining two of them demands
// that the first dial closes the device before the second opens it.
std::string OneDial(const std::string& line) {
  return "open COM1:\nline " + line + "\r\nport 2F8=0\nclose\n";
}

// K and L dial the phones of the record shown; on an empty book they beep and open nothing.
TEST_F(MenuCommands, KAndLDialPhoneOneAndTwo) {
  program_.config.areaCode = "212";
  program_.config.commDevice = "COM1:";
  // Both phones lie outside area code 212 and are dialled as 1 plus all ten digits. The q after k
  // and after l is taken by the dialling command; at the menu it would quit, and the EXPECT_THROW
  // in RunWithBook would fail. The second record has another phone, which must not turn up in the
  // log.
  RunWithBook({MakeRecord({{Field::phone1, "3055551234"}, {Field::phone2, "4155550000"}}),
               MakeRecord({{Field::phone1, "9995551234"}})},
              "kqlq");
  EXPECT_EQ(platform.serialLog, OneDial("ATDT13055551234") + OneDial("ATDT14155550000"));
}

TEST_F(MenuCommands, EmptyBookBeepsAndDialsNothing) {
  program_.config.areaCode = "212";
  program_.config.commDevice = "COM1:";
  // No q follows here, because no dialling is started that would need ending.
  RunWithBook({}, "kl");
  EXPECT_EQ(platform.serialLog, "");
  EXPECT_EQ(platform.console().beepCount(), 2);
}

// M exports, N imports the same file, and the loop then shows the first record of the grown
// book.
TEST_F(MenuCommands, ExportThenImportDoublesTheBook) {
  program_.config.exportAllFields = "YES";
  // The keys are m, the name pair and Enter, then n with the same name, so the import reads what
  // the export has just written.
  RunWithBook({test::FilledRecord({{Field::firstName, "Ann"},
                                   {Field::lastName, "Lee"},
                                   {Field::phone1, "3055551234"}}),
               test::FilledRecord({{Field::firstName, "Bob"}, {Field::lastName, "Day"}})},
              "mpair\rnpair\r", 2);
  EXPECT_EQ(std::filesystem::file_size("FRIENDS.ORK"), 4u * kRecordSize);
  // Imported records go after the old ones in file order, so Ann comes back as record 3 and Bob as
  // record 4.
  EXPECT_EQ(Record(3).Trimmed(Field::firstName), "Ann");
  EXPECT_EQ(Record(4).Trimmed(Field::firstName), "Bob");
  // The run began at record 2, so a 1 here shows that the current record was moved.
  EXPECT_EQ(program_.currentRecord, 1);
  EXPECT_EQ(platform.console().buffer().Text(20, 48, 3), " 1 ");
  EXPECT_EQ(platform.console().buffer().Text(21, 48, 3), " 4 ");
  EXPECT_EQ(platform.console().buffer().Text(4, 43, 4), "Ann ");
}

TEST(MainMenuRows, TextsAreTheSeventeenItemsWithTheirHotKeys) {
  const std::vector<std::string> texts = MainMenuTexts();
  // Stops the test on a wrong count, since texts[16] below would otherwise be read out of range.
  ASSERT_EQ(texts.size(), 17u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Texts are padded with blanks to one width: "Q - Quit to DOS" has 15 characters and gets 12
    // blanks.
    EXPECT_EQ(texts[i].size(), 27u) << texts[i];
    EXPECT_EQ(texts[i][0], static_cast<char>('A' + i)) << texts[i];
  }
  EXPECT_EQ(texts[0], "A - Add a new record       ");
  EXPECT_EQ(texts[16], "Q - Quit to DOS            ");
}

}  // namespace
}  // namespace orbeck
