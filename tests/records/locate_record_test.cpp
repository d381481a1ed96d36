/*
 * Types a first and a last name into LocateRecord and checks which record becomes current, what
 * the screen shows and which terms the program remembers. A search starts at record 1, and a match
 * moves currentRecord. A miss leaves currentRecord alone and pauses once with a message that is
 * gone again when the command returns. For that reason the message is read from atPause, the
 * screen kept at the pause, and not from the console afterwards.
 */
#include "records/locate_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/book_test.h"
#include "support/command_test.h"

namespace orbeck {
namespace {

using namespace command_test;

class LocateRecordTest : public test::BookTest {
 protected:
  // Feeds the keys and runs one search; no key may be left over, which proves that the prompts
  // took the whole script.
  void Locate(const KeyScript& keys) {
    AddKeys(platform_, keys);
    LocateRecord(program_, platform_);
    EXPECT_EQ(platform_.keysLeft(), 0u);
  }
  test::PausePlatform platform_;
};

TEST_F(LocateRecordTest, ComparesUpperCasedWithoutTrailingBlanksOrZeroBytes) {
  AddressRecord johnThenZeros;  // "JOHN" as an edited zero-filled field leaves it
  // Only four bytes are copied in, so the rest of the field stays zero, unlike a name padded with
  // blanks.
  std::string("JOHN").copy(johnThenZeros.bytes.data() + InfoOf(Field::firstName).offset, 4);
  johnThenZeros.Store(Field::lastName, "Smith");
  // The first name is left as zero bytes throughout. An empty term does not match such a field,
  // though it does match one that holds blanks.
  AddressRecord neverFilled;
  neverFilled.Store(Field::lastName, "Smith");
  const struct {
    const char* name;
    AddressRecord stored;
    std::string first;  // typed, then Enter
    std::string last;
    bool found;
  } kCases[] = {
      {"letter case", PersonRecord("John", "Smith"), "jOHN", "SMITH", true},
      {"trailing blanks typed", PersonRecord("John", "Smith"), "John  ", "Smith", true},
      {"leading blank typed", PersonRecord("John", "Smith"), " John", "Smith", false},
      {"leading blank stored", PersonRecord(" John", "Smith"), "John", "Smith", false},
      {"last name differs", PersonRecord("John", "Smith"), "John", "Smyth", false},
      {"name begins the term", PersonRecord("John", "Smith"), "Johnny", "Smith", false},
      {"term begins the name", PersonRecord("Johnny", "Smith"), "John", "Smith", false},
      {"text then zero bytes", johnThenZeros, "john", "smith", true},
      {"zero bytes, empty term", neverFilled, "", "Smith", false},
      {"blanks, empty term", PersonRecord("", "Smith"), "", "Smith", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Program program;
    WriteFile("CASE.ORK", test::BookBytes({PersonRecord("Other", "Person"), c.stored}));
    program.book.Open("CASE.ORK");
    program.totalRecords = 2;
    // The search starts with record 1 current and the candidate in place 2, so the final number
    // alone tells a match from a miss.
    program.currentRecord = 1;
    HeadlessPlatform platform;
    AddKeys(platform, Typed(c.first) + kEnter + Typed(c.last) + kEnter);
    LocateRecord(program, platform);
    EXPECT_EQ(program.currentRecord, c.found ? 2 : 1);
    EXPECT_EQ(platform.pauses.size(), c.found ? 0u : 1u);
  }
}

TEST_F(LocateRecordTest, FirstMatchFromRecordOneWins) {
  OpenBook({PersonRecord("Ann", "Lee"), PersonRecord("Bob", "Ray"), PersonRecord("BOB", "RAY")});
  // Record 3 matches as well and is the current one, so ending on 2 shows that the search neither
  // starts at the current record nor runs on to the last match.
  program_.currentRecord = 3;
  Locate(Typed("bob") + kEnter + Typed("ray") + kEnter);
  EXPECT_EQ(program_.currentRecord, 2);
  EXPECT_EQ(program_.searchFirstName, "BOB");
  EXPECT_EQ(program_.searchLastName, "RAY");
}

TEST_F(LocateRecordTest, EscKeepsTheTermOfThePreviousSearch) {
  OpenBook({PersonRecord("Ann", "Lee"), PersonRecord("Bob", "Ray"), PersonRecord("Bob", "Lee")});
  program_.searchFirstName = "BOB";
  program_.searchLastName = "RAY";
  // Esc at the first prompt keeps BOB while the second term becomes LEE. Only record 3 fits that
  // pair; the old pair BOB and RAY would have given record 2.
  Locate(KeyScript{kEsc} + Typed("lee") + kEnter);
  EXPECT_EQ(program_.currentRecord, 3);
  EXPECT_EQ(program_.searchFirstName, "BOB");
  EXPECT_EQ(program_.searchLastName, "LEE");
}

TEST_F(LocateRecordTest, NotFoundBlinksAMessageAndLeavesTheCurrentRecord) {
  OpenBook({PersonRecord("Ann", "Lee"), PersonRecord("Bob", "Ray"), PersonRecord("Cy", "Young")});
  program_.currentRecord = 2;
  Locate(Typed("Dee") + kEnter + Typed("Lee") + kEnter);
  EXPECT_EQ(program_.currentRecord, 2);
  EXPECT_EQ(platform_.pauses, std::vector<int>{2});
  EXPECT_EQ(platform_.atPause.Text(10, 47, 16), "Record not found");
  EXPECT_EQ(platform_.atPause.at(10, 47).attr, 0x8C);  // blinking light red on black
  // The counter stands at 3 although the current record is still 2: it follows the search and not
  // the position in the book.
  EXPECT_EQ(platform_.atPause.Text(20, 48, 3), " 3 ") << "the last record examined";
  EXPECT_EQ(platform_.console().buffer().Text(10, 47, 16), std::string(16, ' '));
}

// The counter moves in steps while the records are searched and ends on the last one looked
// at, whether or not their count is a whole number of steps.
TEST_F(LocateRecordTest, CountsTheRecordsSearchedOnTheStatusPanel) {
  for (int count : {70, 128}) {
    SCOPED_TRACE(count);
    std::vector<AddressRecord> records(static_cast<std::size_t>(count), PersonRecord("Ann", "Lee"));
    // Only the last record can match Bob, so both searches must go through the whole book: Ray
    // ends on it and Roe fails after it.
    records.back() = PersonRecord("Bob", "Ray");
    // Each count gets a file of its own, WORK70.ORK and then WORK128.ORK, because the loop does
    // not close the book in between.
    const std::string name = "WORK" + std::to_string(count) + ".ORK";
    OpenBook(name, records, name);
    for (const char* last : {"Ray", "Roe"}) {  // the last record found, then nothing
      // The platform is shared by the searches, so the count is reset to show that this one
      // reported progress itself.
      platform_.progressCalls = 0;
      Locate(Typed("Bob") + kEnter + Typed(last) + kEnter);
      const std::string shown = " " + std::to_string(count) + " ";
      // A successful search does not pause, so its counter is read from the final screen; a failed
      // one is read as it stood at the pause.
      const VideoBuffer& screen =
          std::string(last) == "Ray" ? platform_.console().buffer() : platform_.atPause;
      EXPECT_EQ(screen.Text(20, 48, static_cast<int>(shown.size())), shown) << last;
      EXPECT_GT(platform_.progressCalls, 0) << last;
    }
  }
}

TEST_F(LocateRecordTest, EmptyBookIsNotFound) {
  OpenBook({});
  Locate(KeyScript{kEnter, kEnter});
  EXPECT_EQ(program_.currentRecord, 0);
  EXPECT_EQ(platform_.atPause.Text(10, 47, 16), "Record not found");
}

TEST_F(LocateRecordTest, SearchScreenAsksInWhiteOnRed) {
  OpenBook({PersonRecord("Ann", "Lee")});
  // The single Enter ends the first name, and the script runs out while the last name is being
  // asked for, with both prompts still on the screen.
  AddKeys(platform_, KeyScript{kEnter});
  test::RunUntilScriptEnds([&] { LocateRecord(program_, platform_); });
  const VideoBuffer& screen = platform_.console().buffer();
  EXPECT_EQ(screen.Text(3, 47, 15), "Locate a record");
  EXPECT_EQ(screen.Text(5, 35, 37), "Please enter the first and  last name");
  EXPECT_EQ(screen.Text(11, 32, 12), "Last  Name :");
  EXPECT_EQ(screen.at(11, 45).attr, 0x4F) << "ColorAttr(4, 15) shows as bright white on red";
}

}  // namespace
}  // namespace orbeck
