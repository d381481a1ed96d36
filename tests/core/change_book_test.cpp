/*
 * Checks switching from one open address book to another through the name prompt. The typed name
 * is upper-cased and given .ORK, the old book's lock is released and the new one taken, and a
 * refused name brings the previous book back. Tests start from WORK.ORK with two records, and the
 * refusal messages are read from the screen kept at the pause.
 */
#include "core/change_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program.h"
#include "support/book_test.h"
#include "support/command_test.h"

namespace orbeck {
namespace {

using namespace command_test;

class ChangeBookTest : public test::BookTest {
 protected:
  void SetUp() override {
    test::BookTest::SetUp();
    OpenBook({PersonRecord("Ann", "Lee"), PersonRecord("Bob", "Ray")});
    // Not 1, the value a reopened book gets, so a reopening can be told from a command that did
    // nothing.
    program_.currentRecord = 2;
  }
  // Fails if a key is left over, so a prompt that ends early can't pass unnoticed.
  void Change(const KeyScript& keys) {
    AddKeys(platform_, keys);
    ChangeAddressBook(program_, platform_);
    EXPECT_EQ(platform_.keysLeft(), 0u);
  }
  // True when the named book is held by an ORBECK (here: by program_).
  static bool IsHeld(const std::string& name) { return !RecordFile::Open(name).TryLock(); }

  test::PausePlatform platform_;
};

TEST_F(ChangeBookTest, OpensTheNamedBookCreatingItAndMovesTheLock) {
  const struct {
    const char* name;
    KeyScript keys;
    std::string bookFileName;
    int totalRecords;
  } kCases[] = {
      {"new name upper-cased", Typed("friends") + kEnter, "FRIENDS.ORK", 0},
      {"extension not doubled", Typed("a.ork") + kEnter, "A.ORK", 0},
      {"blank entry", KeyScript{kEnter}, ".ORK", 0},
      {"Esc reopens the same book", KeyScript{kEsc}, "WORK.ORK", 2},
      {"same book by name", Typed("work") + kEnter, "WORK.ORK", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cases share program_, so each takes WORK.ORK back from whatever book the last one left.
    // totalRecords stays stale: it is 0 after the blank entry, so the 2 in the Esc case must come
    // from the reopening.
    program_.book.Close();
    program_.bookFileName = "WORK.ORK";
    program_.book.Open("WORK.ORK");
    program_.currentRecord = 2;
    test::PausePlatform platform;
    AddKeys(platform, c.keys);
    ChangeAddressBook(program_, platform);
    EXPECT_EQ(program_.bookFileName, c.bookFileName);
    EXPECT_TRUE(std::filesystem::is_regular_file(c.bookFileName));
    EXPECT_EQ(program_.totalRecords, c.totalRecords);
    EXPECT_EQ(program_.currentRecord, c.totalRecords > 0 ? 1 : 0);
    EXPECT_TRUE(IsHeld(c.bookFileName));
    if (c.bookFileName != "WORK.ORK") {
      EXPECT_FALSE(IsHeld("WORK.ORK"));
    }
    EXPECT_TRUE(platform.pauses.empty());
  }
  EXPECT_FALSE(std::filesystem::exists("A.ORK.ORK"));
}

TEST_F(ChangeBookTest, ADirectoryIsRefusedAndThePreviousBookReopened) {
  // The name exists but is no regular file, so it can be neither opened nor created as a book.
  std::filesystem::create_directory("DIR.ORK");
  Change(Typed("dir") + kEnter);
  EXPECT_EQ(program_.bookFileName, "WORK.ORK");
  EXPECT_EQ(program_.totalRecords, 2);
  EXPECT_EQ(program_.currentRecord, 1);
  EXPECT_TRUE(IsHeld("WORK.ORK"));
  EXPECT_EQ(platform_.pauses, std::vector<int>{2});
  EXPECT_EQ(platform_.atPause.Text(14, 35, 35), "That address book cannot be opened:");
  EXPECT_TRUE(std::filesystem::is_directory("DIR.ORK"));
}

TEST_F(ChangeBookTest, ABookHeldByAnotherOrbeckIsRefusedAndLeftAlone) {
  const std::string held = test::BookBytes({PersonRecord("Cy", "Young")});
  WriteFile("HELD.ORK", held);
  RecordFile other = RecordFile::Open("HELD.ORK");
  // A second handle in the same process stands for another ORBECK, because the lock belongs to the
  // open file and not to the process.
  ASSERT_TRUE(other.TryLock());
  Change(Typed("held") + kEnter);
  EXPECT_EQ(program_.bookFileName, "WORK.ORK");
  EXPECT_EQ(program_.totalRecords, 2);
  EXPECT_TRUE(IsHeld("WORK.ORK"));
  EXPECT_EQ(ReadFile("HELD.ORK"), held);
  EXPECT_EQ(platform_.atPause.Text(15, 35, 34), "HELD.ORK is open in another ORBECK");
}

TEST_F(ChangeBookTest, PromptsInTheWorkArea) {
  AddKeys(platform_, Typed("x"));
  // No Enter follows the x, so the keys run out while the name is still being asked and the prompt
  // stays on the screen.
  test::RunUntilScriptEnds([&] { ChangeAddressBook(program_, platform_); });
  const VideoBuffer& screen = platform_.console().buffer();
  EXPECT_EQ(screen.Text(3, 35, 31), "Velmar's Addrelle - Version 6.1");
  EXPECT_EQ(screen.at(3, 35).attr, 14);
  EXPECT_EQ(screen.Text(6, 35, 42), "Please enter the eight character file name");
  EXPECT_EQ(screen.Text(11, 35, 42), "Please note that the  .ORK  extension will");
  EXPECT_EQ(screen.at(11, 35).attr, 11);
  // The entry field is eight cells from column 50, so column 57 is its last.
  EXPECT_EQ(screen.Text(9, 50, 8), "x       ");
  EXPECT_EQ(screen.at(9, 57).attr, 0x4F);  // bright white on red
  // The open book stays locked while the name is asked, so no other ORBECK can take it.
  EXPECT_TRUE(IsHeld("WORK.ORK"));
}

}  // namespace
}  // namespace orbeck
