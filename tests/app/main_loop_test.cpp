/*
 * Types menu keys into the main loop on a small book and checks the record reached, the counters,
 * the beeps and the bytes on disk. A test first has FRIENDS.ORK written, opened and drawn, then
 * queues keys and starts the loop. The loop ends in one of two ways: ScriptExhausted when it asks
 * for a key that is not there, or a normal return after a quit. Program and platform belong to the
 * fixture, so a second run in one test goes on from the record, screen and beep count left by the
 * first.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/main_screen.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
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
  // The keys must not quit the loop, since a normal return fails the EXPECT_THROW. May be called
  // again in the same test to go on from the state reached.
  void RunUntilTheNextMenu(const std::string& keys) {
    platform.AddKeys(keys);
    EXPECT_THROW(RunMainLoop(program, platform), ScriptExhausted);
    EXPECT_EQ(platform.keysLeft(), 0u);
  }
  // Reads ten cells, so an expected name is padded with blanks to ten characters.
  std::string ShownFirstName() { return platform.console().buffer().Text(4, 43, 10); }
  // Row 20 holds the current record and row 21 the total. Six cells fit a leading blank and five
  // digits, as in " 32767"; an empty book shows "0     " with no leading blank.
  std::string ShownCounter(int row) { return platform.console().buffer().Text(row, 48, 6); }
  long beeps() { return platform.console().beepCount(); }

  HeadlessPlatform platform;
  Program program;
};

// Forward (G) and back (H) from a record of a book of some size.
struct StepCase {
  // Becomes part of the test name, so it must be unique and made of letters and digits.
  const char* name;
  int records;  // Ann, Bob and Cy first, then blank records up to this many
  int from;
  const char* keys;
  int to;
  const char* counter;    // the current-record counter shown at row 20
  const char* firstName;  // the first name shown, or nullptr for a blank record
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of StepCase;
// without it a failing case is printed as raw bytes.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class MainLoopStep : public MainLoop, public testing::WithParamInterface<StepCase> {};

TEST_P(MainLoopStep, GoesToTheNextOrPreviousRecordAndWrapsAtTheEnds) {
  const StepCase& c = GetParam();
  std::vector<AddressRecord> records;
  for (const char* name : {"Ann", "Bob", "Cy"}) {
    // Stops at the size of the case, so a one-record book holds just Ann and the resize below
    // cannot cut off a record.
    if (static_cast<int>(records.size()) < c.records) records.push_back(NamedRecord(name));
  }
  OpenFriends(records);
  // Growing the file fills the new part with zero bytes, which makes the blank records without
  // building them in memory: 32767 * 256 = 8388352 bytes. For one or three records the size is
  // already right and nothing changes.
  std::filesystem::resize_file("FRIENDS.ORK", static_cast<std::uintmax_t>(c.records) * 256);
  // The book was opened at its short length, so it is opened again for totalRecords to match the
  // grown file.
  program.book.Close();
  OpenBook(program);
  ASSERT_EQ(program.totalRecords, c.records);
  program.currentRecord = c.from;
  RunUntilTheNextMenu(c.keys);
  EXPECT_EQ(program.currentRecord, c.to);
  EXPECT_EQ(ShownCounter(20), c.counter);
  // A std::string must not be compared with a null pointer, so the name check is skipped for a
  // blank record.
  if (c.firstName) {
    EXPECT_EQ(ShownFirstName(), c.firstName);
  }
  EXPECT_EQ(beeps(), 0);
}

// GH from record 3 wraps both ways in one run: G goes to 1 and H back to 3. The 32767 cases sit at
// the top of the signed 16-bit range, where 32767 + 1 no longer fits.
INSTANTIATE_TEST_SUITE_P(
    Steps, MainLoopStep,
    testing::Values(
        StepCase{"ForwardFromTheLastWrapsToTheFirst", 3, 3, "g", 1, " 1    ", "Ann       "},
        StepCase{"BackFromTheFirstWrapsToTheLast", 3, 1, "h", 3, " 3    ", "Cy        "},
        StepCase{"HotKeysInEitherCase", 3, 3, "GH", 3, " 3    ", "Cy        "},
        StepCase{"ForwardInAOneRecordBookStays", 1, 1, "g", 1, " 1    ", "Ann       "},
        StepCase{"BackInAOneRecordBookStays", 1, 1, "h", 1, " 1    ", "Ann       "},
        StepCase{"ForwardFrom32767WrapsToTheFirst", 32767, 32767, "g", 1, " 1    ",
                 "Ann       "},
        StepCase{"BackFromTheFirstOf32767WrapsTo32767", 32767, 1, "h", 32767, " 32767",
                 nullptr}),
    [](const testing::TestParamInfo<StepCase>& step) { return std::string(step.param.name); });

TEST_F(MainLoop, MarkThenUnmarkWritesTheMarkToDisk) {
  const AddressRecord first = NamedRecord("Ann");  // its mark holds three zero bytes
  const AddressRecord second = NamedRecord("Bob");
  OpenFriends({first, second});
  // The run starts at record 1, so g moves to record 2 and c marks that one.
  RunUntilTheNextMenu("gc");
  std::string book = ReadFile("FRIENDS.ORK");
  EXPECT_EQ(book.substr(0, 256), BookBytes({first}));
  // The mark is the first three bytes of a 256-byte record: for record 2 bytes 256 to 258, with
  // its other fields from 259 on. The checks around this one show that nothing else was touched.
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
  // Record 5 no longer exists once three are left, so the current record has to change with the
  // book.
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
  // Fifty cells from column 31 reach column 80, so the record area is checked up to the right
  // edge.
  for (int row = 2; row <= 18; ++row) {
    EXPECT_EQ(screen.Text(row, 31, 50), std::string(50, ' ')) << "row " << row;
  }
}

TEST_F(MainLoop, RecordCommandsOnAnEmptyBookBeepAndWriteNothing) {
  OpenFriends({});
  // Seven keys must give seven beeps. The count runs on for the whole test, so it is read before p
  // is typed; for p just the record number and the file size are checked.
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
    // Called directly because the loop returns here, while RunUntilTheNextMenu expects it to
    // throw.
    RunMainLoop(program, platform);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(platform.console().buffer().Text(23, 26, 25), "Press any key to continue");
    // The next pass writes and opens the same file again with the same Program.
    program.book.Close();
  }
}

}  // namespace
}  // namespace orbeck
