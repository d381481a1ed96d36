#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/main_screen.h"
#include "app/run_program.h"
#include "core/program.h"
#include "platform/headless_platform.h"
#include "platform/key_codes.h"
#include "support/book_builder.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::BookBytes;
using test::NamedRecord;

// The main loop over FRIENDS.ORK on the Headless platform. Each scenario types its menu keys
// and then lets the script run out at the next menu, so the screen and the book can be checked
// as the user would see them there.
class MainLoop : public test::InTempDir {
 protected:
  void OpenFriends(const std::vector<AddressRecord>& records) {
    WriteFile("FRIENDS.ORK", BookBytes(records));
    program.bookFileName = "FRIENDS.ORK";
    OpenBook(program);
    DrawMainScreen(platform.console());
  }
  void RunUntilTheNextMenu(const std::string& keys) {
    platform.AddKeys(keys);
    EXPECT_THROW(RunMainLoop(program, platform), ScriptExhausted);
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
  std::string ShownFirstName() { return platform.console().buffer().Text(4, 43, 10); }
  std::string ShownCounter(int row) { return platform.console().buffer().Text(row, 48, 6); }
  long beeps() { return platform.console().beepCount(); }

  HeadlessPlatform platform;
  Program program = NewProgram();
};

TEST_F(MainLoop, ForwardAndBackWrapAtTheEnds) {
  OpenFriends({NamedRecord("Ann"), NamedRecord("Bob"), NamedRecord("Cy")});
  program.currentRecord = 3;
  RunUntilTheNextMenu("g");
  EXPECT_EQ(program.currentRecord, 1);
  EXPECT_EQ(ShownFirstName(), "Ann       ");
  EXPECT_EQ(ShownCounter(20), " 1    ");

  RunUntilTheNextMenu("h");
  EXPECT_EQ(program.currentRecord, 3);
  EXPECT_EQ(ShownFirstName(), "Cy        ");
  RunUntilTheNextMenu("GH");  // hot keys in either case
  EXPECT_EQ(program.currentRecord, 3);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(MainLoop, OneRecordBookStaysOnItsRecord) {
  OpenFriends({NamedRecord("Solo")});
  RunUntilTheNextMenu("g");
  EXPECT_EQ(program.currentRecord, 1);
  RunUntilTheNextMenu("h");
  EXPECT_EQ(program.currentRecord, 1);
}

TEST_F(MainLoop, ForwardFromRecord32767GoesToRecord1) {
  WriteFile("FRIENDS.ORK", "");
  std::filesystem::resize_file("FRIENDS.ORK", 32767u * 256);
  program.bookFileName = "FRIENDS.ORK";
  OpenBook(program);
  program.currentRecord = 32767;
  RunUntilTheNextMenu("g");
  EXPECT_EQ(program.currentRecord, 1);
  RunUntilTheNextMenu("h");
  EXPECT_EQ(program.currentRecord, 32767);
  EXPECT_EQ(ShownCounter(20), " 32767");
}

TEST_F(MainLoop, MarkThenUnmarkWritesTheMarkToDisk) {
  const AddressRecord first = NamedRecord("Ann");  // its mark holds three zero bytes
  const AddressRecord second = NamedRecord("Bob");
  OpenFriends({first, second});
  RunUntilTheNextMenu("gc");
  std::string book = ReadFile("FRIENDS.ORK");
  EXPECT_EQ(book.substr(0, 256), BookBytes({first}));
  EXPECT_EQ(book.substr(256, 3), "***");
  EXPECT_EQ(book.substr(259), BookBytes({second}).substr(3));
  EXPECT_EQ(platform.console().buffer().Text(22, 48, 3), "Yes");

  RunUntilTheNextMenu("hd");  // the zero-byte mark of record 1 becomes three blanks
  book = ReadFile("FRIENDS.ORK");
  EXPECT_EQ(book.substr(0, 3), "   ");
  EXPECT_EQ(book.substr(3, 253), BookBytes({first}).substr(3));
  EXPECT_EQ(book.substr(256, 3), "***");
  EXPECT_EQ(platform.console().buffer().Text(22, 48, 3), "No ");
  EXPECT_EQ(book.size(), 512u);
}

TEST_F(MainLoop, RemovingMarkedRecordsKeepsTheRestInOrder) {
  OpenFriends({NamedRecord("One"), NamedRecord("Two", true), NamedRecord("Three"),
               NamedRecord("Four", true), NamedRecord("Five")});
  program.currentRecord = 5;
  RunUntilTheNextMenu("p");
  EXPECT_EQ(ReadFile("FRIENDS.ORK"),
            BookBytes({NamedRecord("One"), NamedRecord("Three"), NamedRecord("Five")}));
  EXPECT_EQ(program.totalRecords, 3);
  EXPECT_EQ(program.currentRecord, 1);
  EXPECT_EQ(ShownCounter(21), " 3    ");
  EXPECT_EQ(ShownFirstName(), "One       ");
}

TEST_F(MainLoop, RemovingEveryRecordLeavesAnEmptyBookAndAnEmptyScreen) {
  OpenFriends({NamedRecord("Gone", true), NamedRecord("Also", true)});
  RunUntilTheNextMenu("p");
  EXPECT_EQ(ReadFile("FRIENDS.ORK"), "");
  EXPECT_EQ(program.currentRecord, 0);
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(ShownCounter(20), "0     ");
  EXPECT_EQ(screen.Text(22, 48, 3), "   ");
  for (int row = 2; row <= 18; ++row) {
    EXPECT_EQ(screen.Text(row, 31, 50), std::string(50, ' ')) << "row " << row;
  }
}

TEST_F(MainLoop, RecordCommandsOnAnEmptyBookBeepAndWriteNothing) {
  OpenFriends({});
  RunUntilTheNextMenu("bcdghkl");
  EXPECT_EQ(beeps(), 7);
  EXPECT_EQ(program.currentRecord, 0);
  EXPECT_EQ(std::filesystem::file_size("FRIENDS.ORK"), 0u);
  RunUntilTheNextMenu("p");
  EXPECT_EQ(program.currentRecord, 0);
  EXPECT_EQ(std::filesystem::file_size("FRIENDS.ORK"), 0u);
}

TEST_F(MainLoop, EscAndQuitBothShowTheTitlePanelAndReturn) {
  for (const std::string& quit : {std::string(1, key::kEsc), std::string("q")}) {
    SCOPED_TRACE(quit == "q" ? "Q" : "Esc");
    OpenFriends({NamedRecord("Ann")});
    platform.AddKeys(quit + " ");  // the blank is the key that ends the title panel
    RunMainLoop(program, platform);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(platform.console().buffer().Text(23, 26, 25), "Press any key to continue");
    program.book.Close();
  }
}

}  // namespace
}  // namespace orbeck
