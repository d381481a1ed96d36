/*
 * Checks the text screens cell by cell: each test draws into a console buffer and reads glyphs and
 * colour bytes back by row and column, both counted from 1. The tests of record values go through
 * ShowBook, which writes a book file, opens it and draws in two stages: DrawMainScreen for the
 * fixed frame, then RefreshMainScreen for what depends on the program's state. A later change to
 * that state reaches the screen through another RefreshMainScreen call. The last two tests draw
 * the title panel and the notices instead.
 */
#include "core/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "core/title_panel.h"
#include "platform/headless/headless_platform.h"
#include "support/book_builder.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using test::BookBytes;
using test::MakeRecord;
using test::NamedRecord;

// Attributes are the PC's colour bytes: background in the high nibble, foreground in the low
// (0x1E is yellow on blue, 0x70 black on light grey).

// The glyph (UTF-8, of one or more bytes) count times over, as a row of a frame shows it.
std::string GlyphRun(const std::string& glyph, int count) {
  // The std::string constructor that repeats a character repeats one byte, but a box glyph such as
  // ═ takes three in UTF-8, so 28 of them are 84 bytes for 28 columns.
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// gtest builds a new fixture object for each test, so platform and program start fresh and no
// screen content carries over.
class MainScreen : public test::InTempDir {
 protected:
  // Opens FRIENDS.ORK holding records and shows record `current` on a drawn main screen.
  void ShowBook(const std::vector<AddressRecord>& records, int current) {
    // The file has to exist and its name has to be in program before OpenBook, which is given
    // nothing but program.
    WriteFile("FRIENDS.ORK", BookBytes(records));
    program.bookFileName = "FRIENDS.ORK";
    OpenBook(program);
    // Set after the book is opened, so that the test's choice stands. Record numbers count from 1:
    // current 3 shows records[2].
    program.currentRecord = current;
    DrawMainScreen(console());
    RefreshMainScreen(program, console());
  }
  Console& console() { return platform.console(); }
  const VideoBuffer& screen() { return platform.console().buffer(); }

  HeadlessPlatform platform;
  Program program;
};

// No book is opened here, so the value cells of the status panel must be blank. The third argument
// of Text counts columns, not bytes.
TEST_F(MainScreen, FrameTitleBarAndStatusPanel) {
  DrawMainScreen(console());
  EXPECT_EQ(screen().Text(1, 1, 30), "╔" + GlyphRun("═", 28) + "╗");
  // 13 shaded cells, 21 of title and 14 shaded cells make 48, columns 31 to 78. The title
  // therefore starts at column 44, where the colour check below expects 0x70.
  EXPECT_EQ(screen().Text(1, 31, 48),
            GlyphRun("▒", 13) + " ORBECK  VERSION 6.1 " + GlyphRun("▒", 14));
  EXPECT_EQ(screen().Text(1, 79, 2), "  ");
  EXPECT_EQ(screen().Text(5, 1, 30), "║                            ║");
  EXPECT_EQ(screen().Text(19, 1, 30), "╠" + GlyphRun("═", 28) + "╣");
  // The divider stands at column 31 + 1 + 15 = 47, so the values begin at column 48, where the
  // other tests read the counters.
  EXPECT_EQ(screen().Text(19, 31, 48),
            "╔" + GlyphRun("═", 15) + "╤" + GlyphRun("═", 30) + "╗");
  EXPECT_EQ(screen().Text(20, 31, 48),
            "║Current Record │                              ║");
  EXPECT_EQ(screen().Text(21, 31, 48),
            "║Total Records  │                              ║");
  EXPECT_EQ(screen().Text(22, 31, 48),
            "║Deleted Record │                              ║");
  EXPECT_EQ(screen().Text(23, 1, 30), "╚" + GlyphRun("═", 28) + "╝");
  EXPECT_EQ(screen().Text(23, 31, 48),
            "╚" + GlyphRun("═", 15) + "╧" + GlyphRun("═", 30) + "╝");
  EXPECT_EQ(screen().RowText(24), std::string(80, ' '));
  EXPECT_FALSE(screen().cursor.visible);

  EXPECT_EQ(screen().at(1, 1).attr, 0x10);
  EXPECT_EQ(screen().at(1, 31).attr, 0x17);
  EXPECT_EQ(screen().at(1, 44).attr, 0x70);
  EXPECT_EQ(screen().at(10, 15).attr, 0x10);
  EXPECT_EQ(screen().at(20, 40).attr, 0x70);
  EXPECT_EQ(screen().at(10, 50).attr, 0x07);
  const struct {
    int row;
    const char* text;
  } kMessages[] = {{20, "  Press a letter, or move   "},
                   {21, "  the bar and press Enter.  "},
                   {22, "  Esc leaves the program.   "}};
  // The 28 cells between the borders are columns 2 to 29; checking the colour at both ends shows
  // that it reaches the full width.
  for (const auto& message : kMessages) {
    EXPECT_EQ(screen().Text(message.row, 2, 28), message.text) << "row " << message.row;
    EXPECT_EQ(screen().at(message.row, 2).attr, 0x1A) << "row " << message.row;
    EXPECT_EQ(screen().at(message.row, 29).attr, 0x1A) << "row " << message.row;
  }
}

TEST_F(MainScreen, RecordThreeOfTwelveWithItsValuesAtFullWidth) {
  // The other eleven records share a different name, so showing a wrong record would fail the
  // comparison.
  std::vector<AddressRecord> records(12, NamedRecord("Someone"));
  records[2] = MakeRecord({{Field::category, "Family"},
                           {Field::firstName, "Ann"},
                           {Field::lastName, "Weller"},
                           {Field::middleInitial, "J"},
                           {Field::address, "12 Harbour Lane"},
                           {Field::city, "Dunmore"},
                           {Field::state, "FL"},
                           {Field::zipCode, "33101"},
                           {Field::phone1, "3055550123"},
                           {Field::comment1, "Birthday in May"}});
  ShowBook(records, 3);

  EXPECT_EQ(screen().Text(20, 48, 10), " 3        ");
  EXPECT_EQ(screen().Text(21, 48, 10), " 12       ");
  EXPECT_EQ(screen().Text(22, 48, 3), "No ");  // the mark holds three zero bytes
  // The name with its label and brackets takes 19 cells; the twentieth, column 77, is the last one
  // inside the panel's border.
  EXPECT_EQ(screen().Text(22, 58, 20), "Book: [FRIENDS.ORK] ");

  struct Row {
    int row;
    std::string text;  // columns 31-80
  };
  const std::string blank50(50, ' ');
  // A label with its colon takes columns 31 to 41, so values start at column 43. ZIP code and
  // phone numbers go into a pattern: 3055550123 becomes (305)555-0123, and an empty phone still
  // shows its punctuation.
  const Row expected[] = {
      {2, "Category  : Family                                "},
      {3, blank50},
      {4, "First Name: Ann                                   "},
      {5, "Last Name : Weller                                "},
      {6, "MI        : J                                     "},
      {7, "Address   : 12 Harbour Lane                       "},
      {8, "City      : Dunmore                               "},
      {9, "State     : FL                                    "},
      {10, "Zip Code  : 33101-                                "},
      {12, "Phone #1  : (305)555-0123                         "},
      {13, "Phone #2  : (   )   -                             "},
      {15, "Comment 1 : Birthday in May                       "},
      {16, "Comment 2 :                                       "},
      {17, blank50},
  };
  for (const Row& row : expected) EXPECT_EQ(screen().Text(row.row, 31, 50), row.text) << row.row;

  EXPECT_EQ(screen().at(4, 31).attr, 0x30);
  EXPECT_EQ(screen().at(4, 42).attr, 0x07);  // column 42 is never written
  EXPECT_EQ(screen().at(4, 43).attr, 0x0B);
  EXPECT_EQ(screen().at(4, 72).attr, 0x0B);  // 30 cells of the first name
  EXPECT_EQ(screen().at(4, 73).attr, 0x07);
  EXPECT_EQ(screen().at(15, 77).attr, 0x0B);  // 35 cells of a comment
  EXPECT_EQ(screen().at(20, 49).attr, 0x70);
  // The refresh also leaves the shown record in the program's buffer, not just on the screen.
  EXPECT_EQ(program.recordBuffer, records[2]);
}

// The first record fills the value cells and the second holds only a first name. The frame is not
// redrawn in between, so the refresh itself has to blank what the longer values left.
TEST_F(MainScreen, ShorterValuesAndBookNameLeaveNoRemnant) {
  const std::string longest(35, 'W');
  AddressRecord full;
  for (const FieldInfo& info : kFields) full.Store(info.field, longest);
  // Stored after the loop, so that nothing the loop writes can replace the mark.
  full.Store(Field::deleteMark, "***");
  ShowBook({full, NamedRecord("Al")}, 1);
  EXPECT_EQ(screen().Text(22, 48, 3), "Yes");
  // Only the displayed name changes. No A.ORK is written, and record 2 still comes from the book
  // opened as FRIENDS.ORK.
  program.bookFileName = "A.ORK";  // shorter than FRIENDS.ORK
  program.currentRecord = 2;
  RefreshMainScreen(program, console());

  EXPECT_EQ(screen().Text(22, 48, 3), "No ");
  EXPECT_EQ(screen().Text(22, 58, 20), "Book: [A.ORK]       ");
  EXPECT_EQ(screen().Text(4, 43, 38), "Al" + std::string(36, ' '));
  EXPECT_EQ(screen().Text(10, 43, 11), "     -     ");
  EXPECT_EQ(screen().Text(12, 43, 14), "(   )   -     ");
  // These values carry no punctuation, so their rows must be wholly blank; the ZIP and phone
  // patterns are compared above.
  for (int row : {2, 5, 7, 8, 9, 15, 16}) {
    EXPECT_EQ(screen().Text(row, 43, 38), std::string(38, ' ')) << "row " << row;
  }
}

// Zero bytes inside a value show as blanks; every other byte, high ones included, as its glyph.
TEST_F(MainScreen, ValuesShowZeroBytesAsBlanksAndHighBytesAsGlyphs) {
  AddressRecord record = NamedRecord("Someone");
  // The explicit length keeps the zero bytes; a plain C string would end after the fourth byte. In
  // the PC's character set 0x82 is é and 0xA1 is í.
  record.Store(Field::firstName, std::string_view("Jos\x82\0\0Mar\xA1\0", 10));
  record.Store(Field::comment2, std::string(34, '\xDB') + '\0');
  // The literal is split because \045 would be read as one octal escape, a percent sign. The zero
  // byte keeps its place among the digits, hence "12 45-".
  record.Store(Field::zipCode, std::string_view("12\0" "45", 5));
  ShowBook({record}, 1);
  EXPECT_EQ(screen().Text(4, 43, 31), "Jos\u00e9  Mar\u00ed" + std::string(21, ' '));
  EXPECT_EQ(screen().Text(16, 43, 36), GlyphRun("\u2588", 34) + "  ");
  EXPECT_EQ(screen().Text(10, 43, 11), "12 45-     ");
}

TEST_F(MainScreen, EmptyBookShowsZeroCountersAndNothingElse) {
  ShowBook({NamedRecord("Gone", true)}, 1);
  // Makes sure there is something to clear, since blank cells prove nothing on a screen that was
  // blank before.
  ASSERT_EQ(screen().Text(22, 48, 3), "Yes");
  WriteFile("FRIENDS.ORK", "");
  program.totalRecords = 0;
  program.currentRecord = 0;
  RefreshMainScreen(program, console());

  // A zero counter starts right at column 48, while the positive ones in the test above have a
  // blank before them.
  EXPECT_EQ(screen().Text(20, 48, 10), "0         ");
  EXPECT_EQ(screen().Text(21, 48, 10), "0         ");
  EXPECT_EQ(screen().Text(22, 48, 3), "   ");
  // The labels must go as well as the values, so the full width from column 31 to 80 is compared.
  for (int row = 2; row <= 18; ++row) {
    EXPECT_EQ(screen().Text(row, 31, 50), std::string(50, ' ')) << "row " << row;
  }
  EXPECT_EQ(screen().Text(22, 58, 20), "Book: [FRIENDS.ORK] ");
}

TEST_F(MainScreen, TitlePanelEndsOnRows3To21WithThePromptOnRow23) {
  // The key is queued beforehand because the panel takes one before it returns; the check of
  // keysLeft shows that it was used.
  platform.AddKeys("x");
  ShowTitlePanel(platform);
  EXPECT_EQ(platform.keysLeft(), 0u);

  EXPECT_EQ(screen().RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen().RowText(2), std::string(80, ' '));
  EXPECT_EQ(screen().Text(3, 36, 40), "╔" + GlyphRun("═", 38) + "╗");
  EXPECT_EQ(screen().Text(4, 36, 40), "║          Velmar's Addrelle           ║");
  EXPECT_EQ(screen().Text(7, 36, 1) + screen().Text(7, 37, 1) + screen().Text(7, 75, 1), "╟─╢");
  EXPECT_EQ(screen().Text(16, 36, 1) + screen().Text(16, 75, 1), "╟╢");
  for (int row = 5; row <= 20; ++row) {
    // Rows 7 and 16 are the dividers checked above, whose border glyphs differ.
    if (row == 7 || row == 16) continue;
    EXPECT_EQ(screen().Text(row, 36, 1) + screen().Text(row, 75, 1), "║║") << "row " << row;
  }
  EXPECT_EQ(screen().Text(21, 36, 40), "╚" + GlyphRun("═", 38) + "╝");
  EXPECT_EQ(screen().Text(3, 76, 5), "     ");
  EXPECT_EQ(screen().RowText(22), std::string(80, ' '));
  // 25 blanks, 25 letters and 25 blanks: the prompt is centred over 75 columns, not over all 80.
  EXPECT_EQ(screen().Text(23, 1, 75),
            std::string(25, ' ') + "Press any key to continue" + std::string(25, ' '));
  EXPECT_EQ(screen().RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen().RowText(25), std::string(80, ' '));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen().at(row, 1).attr, 0x1E) << "row " << row;
    EXPECT_EQ(screen().at(row, 80).attr, 0x1E) << "row " << row;
  }
  EXPECT_EQ(screen().ScreenText().find('?'), std::string::npos);  // every glyph has its byte
}

// A reason wider than its line keeps every word: it goes on over the rows below, broken at
// blanks; a word wider than a line shows its last path component, then its ends around "...".
TEST_F(MainScreen, NoticeReasonKeepsItsWordsOnTheLinesItNeeds) {
  // The name has no slash to shorten it by, so its ends are kept: 19 + 3 + 19 = 41 cells.
  const std::string longName(60, 'N');
  struct Row {
    ScreenPlace at;
    std::string reason;
    std::string closing;
    std::vector<std::string> lines;  // the rows below the notice, trailing blanks trimmed
  };
  const Row rows[] = {
      {kNotice, "Disk full", "", {"Disk full"}},
      {kNotice,
       "FRIENDS.ORK was moved or replaced by another program",
       "The book is opened again.",
       {"FRIENDS.ORK was moved or replaced by", "another program", "The book is opened again."}},
      {kNotice,
       "Permission denied: /home/someone/a/long/way/down/to/the/files/X.ASC (the file is "
       "read-only)",
       "",
       {"Permission denied: X.ASC (the file is", "read-only)"}},
      {kNotice,
       "Cannot keep owner/group of " + longName,
       "",
       {"Cannot keep owner/group of", std::string(19, 'N') + "..." + std::string(19, 'N')}},
      // Below the book prompt four rows are left: the rest of the reason is dropped.
      {{14, 35},
       "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
       "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three "
       "twenty-four twenty-five twenty-six twenty-seven",
       "",
       {"one two three four five six seven eight nine",
        "ten eleven twelve thirteen fourteen fifteen",
        "sixteen seventeen eighteen nineteen twenty",
        "twenty-one twenty-two twenty-three twenty-four"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // A new platform for each case keeps the lines of one notice out of the next.
    test::PausePlatform paused;
    ClearWorkArea(paused.console());
    ShowNotice(paused, row.at, {{kNoticeBlink, "Heading:"}}, row.reason, row.closing);
    // The 1 is added because the notice's own column counts too: from column 35 there are 80 + 1 -
    // 35 = 46 cells, which "twenty-one twenty-two twenty-three twenty-four" fills exactly.
    const int width = VideoBuffer::kCols + 1 - row.at.col;
    std::vector<std::string> shown;
    for (int r = row.at.row + 1; r <= kWorkArea.bottom; ++r) {
      const std::string line = TrimTrailingBlanks(paused.atPause.Text(r, row.at.col, width));
      // Blank rows are skipped, so the test fixes the text and order of the lines but not the rows
      // they stand on.
      if (!line.empty()) shown.push_back(line);
    }
    EXPECT_EQ(shown, row.lines);
  }
}

}  // namespace
}  // namespace orbeck
