/*
 * Drives a Console through its cursor, colour and print calls and reads the result back from its
 * video buffer. Each test, or each case in a loop, builds its own Console, so no cursor or colour
 * carries over. Rows and columns count from 1. An attribute is the foreground plus 16 times the
 * background.
 */
#include "platform/screen/console.h"

#include <gtest/gtest.h>

#include <string>

namespace orbeck {
namespace {

TEST(Console, PrintKeepsColourAndWrapsPastColumn80) {
  Console console;
  console.SetColor(14, 1);
  console.Locate(3, 78);
  console.Print("abcde");
  EXPECT_EQ(console.buffer().Text(3, 78, 3), "abc");
  EXPECT_EQ(console.buffer().Text(4, 1, 2), "de");
  // Columns 78 to 80 take "abc" and the rest goes on in row 4, still in the set colour: 14 + 16 is
  // 30, or 0x1E.
  EXPECT_EQ(console.buffer().at(4, 1).attr, 14 + 16 * 1);
  EXPECT_EQ(console.cursor().row, 4);
  EXPECT_EQ(console.cursor().col, 3);
}

TEST(Console, LineEndOnRow24ScrollsRows1To24Only) {
  Console console;
  console.Locate(1, 1);
  console.Print("top");
  console.Locate(2, 1);
  console.Print("second");
  console.Locate(25, 1);
  console.Print("status");
  console.SetColor(7, 1);
  console.Locate(24, 1);
  // The line end moves the cursor below row 24, so rows 1 to 24 shift up by one. "last" ends in
  // row 23, and the cursor stays on the emptied row 24.
  console.PrintLine("last");
  EXPECT_EQ(console.buffer().Text(23, 1, 4), "last");
  EXPECT_EQ(console.buffer().Text(24, 1, 4), "    ");
  EXPECT_EQ(console.buffer().at(24, 1).attr, 7 + 16);  // the new row takes the current colour
  EXPECT_EQ(console.buffer().Text(25, 1, 6), "status");
  EXPECT_EQ(console.buffer().Text(1, 1, 6), "second");  // row 1 scrolled away, row 2 moved up
  EXPECT_EQ(console.cursor().row, 24);
  EXPECT_EQ(console.cursor().col, 1);
}

TEST(Console, EightyCharactersEndingOnRow24DoNotScrollUntilTheNextWrite) {
  Console console;
  console.Locate(24, 1);
  console.Print(std::string(80, 'x'));
  EXPECT_EQ(console.buffer().Text(24, 80, 1), "x");
  // Locate drops the wrap still waiting after column 80. Had the row scrolled already, row 24
  // would read "y " and not "yx".
  console.Locate(24, 1);
  console.Print("y");
  EXPECT_EQ(console.buffer().Text(24, 1, 2), "yx");
}

// Text that ends before column 80 is copied in one go; text that reaches column 80 leaves the
// cursor past the row. Either way the next write lands where a write per glyph would put it.
TEST(Console, NextWriteFollowsTextEndingBeforeAtOrPastColumn80) {
  // With 70 + 12, eleven glyphs fill columns 70 to 80 and the twelfth takes row 8, column 1, so
  // the next write lands in column 2.
  const struct {
    int col;
    int length;
    int nextRow;
    int nextCol;
  } kCases[] = {{1, 0, 7, 1}, {1, 78, 7, 79}, {2, 78, 7, 80}, {3, 78, 8, 1}, {70, 12, 8, 2},
                {80, 1, 8, 1}};
  for (const auto& c : kCases) {
    Console console;
    console.SetColor(11, 0);
    console.Locate(7, c.col);
    console.Print(std::string(static_cast<std::size_t>(c.length), '\xB1'));
    console.SetColor(14, 1);
    console.Print("z");
    EXPECT_EQ(console.buffer().at(c.nextRow, c.nextCol).ch, 'z') << c.col << "+" << c.length;
    EXPECT_EQ(console.buffer().at(c.nextRow, c.nextCol).attr, 14 + 16) << c.col << "+" << c.length;
    // With length 0 the "z" itself takes the starting cell, so there is no earlier glyph to look
    // for.
    if (c.length > 0) {
      EXPECT_EQ(console.buffer().at(7, c.col).ch, 0xB1) << c.col << "+" << c.length;
      EXPECT_EQ(console.buffer().at(7, c.col).attr, 11) << c.col << "+" << c.length;
    }
  }
}

TEST(Console, NumberFormHasSignBlankAndTrailingBlank) {
  Console console;
  console.Locate(1, 1);
  console.PrintNumber(7);
  console.PrintNumber(-12);
  // " 7 " and "-12 " make seven characters; the eighth is the untouched cell after them.
  EXPECT_EQ(console.buffer().Text(1, 1, 8), " 7 -12  ");
}

TEST(Console, BlinkForegroundSetsBit7) {
  Console console;
  console.SetColor(28, 0);
  // 28 is 16 + 12: the 16 turns into the blink bit and 12 stays as the foreground.
  EXPECT_EQ(console.currentAttr(), 0x80 | 12);
}

TEST(Console, CellWritesLeaveCursorAndCurrentColour) {
  Console console;
  console.SetColor(11, 0);
  console.Locate(5, 10);
  console.WriteCharAttr('=', 0x1E, 3);
  EXPECT_EQ(console.buffer().Text(5, 10, 4), "=== ");
  EXPECT_EQ(console.buffer().at(5, 12).attr, 0x1E);
  EXPECT_EQ(console.cursor().col, 10);
  // The cursor is still on column 10, so this overwrites the first of the three cells.
  console.Teletype('Q');
  EXPECT_EQ(console.buffer().at(5, 10).attr, 0x1E);  // keeps the cell's attribute
  EXPECT_EQ(console.cursor().col, 11);
  EXPECT_EQ(console.currentAttr(), 11);
}

TEST(Console, ControlBytesAreGlyphs) {
  Console console;
  console.Locate(1, 1);
  console.Print(std::string("\x07\x0d\x0a\x01", 4));
  // Carriage return and line feed do not move the cursor either: the four glyphs stand side by
  // side.
  EXPECT_EQ(console.buffer().Text(1, 1, 4), "•♪◙☺");
  EXPECT_EQ(console.beepCount(), 0);
}

}  // namespace
}  // namespace orbeck
