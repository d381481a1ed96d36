/*
 * Drives the light-bar menu and its pop-up variant with scripted keys on a headless platform, and
 * checks the item number returned, the beeps and the cells drawn. RunMain and RunPopup fix the
 * items, place and colours of the two menus, and ExpectResultsAndBeeps runs a table of cases
 * through either. The remaining tests read the screen after the menu has returned, or pass items
 * of their own for the edge cases.
 */
#include "ui/light_bar_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "support/headless.h"
#include "ui/color_attr.h"

namespace orbeck {
namespace {

using test::KeyScript;
using test::Typed;
using test::operator+;

// Menus of the shapes the program shows: the main menu's seventeen items with hot keys A to Q,
// and the sort pop-up's twelve.
const std::vector<std::string> kMainItems = {
    "A - Add a new record       ", "B - Edit current record    ", "C - Mark for deletion      ",
    "D - Remove deletion mark   ", "E - Search for a record    ", "F - Sort address book      ",
    "G - Move forward one record", "H - Move back one record   ", "I - Print general listings ",
    "J - Print mailing labels   ", "K - Dial phone number 1    ", "L - Dial phone number 2    ",
    "M - Export to ASCII file   ", "N - Import from ASCII file ", "O - Change address books   ",
    "P - Remove deleted records ", "Q - Quit to DOS            ",
};

const std::vector<std::string> kSortItems = {
    " Sort by FIRST NAME ", " Sort by LAST NAME  ", " Sort by MIDDLE INI ",
    " Sort by CATEGORY   ", " Sort by ADDRESS    ", " Sort by CITY       ",
    " Sort by STATE      ", " Sort by ZIP CODE   ", " Sort by PHONE #1   ",
    " Sort by PHONE #2   ", " Sort by COMMENT #1 ", " Sort by COMMENT #2 ",
};

// The result is the chosen item counted from 1, or 0 for Esc; the pop-up adds -1 for Left and -2
// for Right.
struct MenuCase {
  const char* name;
  KeyScript keys;
  int result;
  int beeps;
};

// The corner is at row 1, column 1, so item n stands on row n + 1 and its text starts in column 2.
// The keys must include one that ends the menu, or ScriptExhausted leaves the call.
int RunMain(HeadlessPlatform& platform, const KeyScript& keys) {
  test::AddKeys(platform, keys);
  return LightBarMenu(platform, kMainItems, 1, 1, ColorAttr(14, 1), ColorAttr(15, 1),
                      ColorAttr(1, 3));
}

// With the corner at row 4, column 44, the twelve items take rows 5 to 16, and their 20 characters
// start in column 45.
int RunPopup(HeadlessPlatform& platform, const KeyScript& keys) {
  test::AddKeys(platform, keys);
  return PopupMenu(platform, kSortItems, 4, 44, ColorAttr(0, 3), ColorAttr(0, 0),
                   ColorAttr(12, 0));
}

// Runs each case's keys on a menu of its own (run) and checks what the menu gave and how often it
// beeped.
void ExpectResultsAndBeeps(int (*run)(HeadlessPlatform&, const KeyScript&),
                           const std::vector<MenuCase>& cases) {
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + test::ScriptText(c.keys));
    // A new platform for each case starts the beep count at zero and leaves no keys over from the
    // case before.
    HeadlessPlatform platform;
    EXPECT_EQ(run(platform, c.keys), c.result);
    EXPECT_EQ(platform.console().beepCount(), c.beeps);
  }
}

TEST(LightBarMenu, KeysAndResults) {
  // This menu stops at its ends: from item 1, 16 Downs reach item 17 and one more only beeps.
  // KeyScript(16, key::kDown) needs its parentheses, since braces would make a script of two keys.
  // For the extended keys, -157 + 256 = 99 is the code of c, and -144 + 256 = 112 that of p.
  const std::vector<MenuCase> cases = {
      {"Enter on the first item", {key::kEnter}, 1, 0},
      {"Up on the first item beeps", KeyScript{key::kUp, key::kEnter}, 1, 1},
      {"16 Downs reach Q, a 17th beeps",
       KeyScript(16, key::kDown) + key::kDown + key::kEnter, 17, 1},
      {"hot key e", Typed("e"), 5, 0},
      {"hot key E", Typed("E"), 5, 0},
      {"z beeps", Typed("z") + key::kEsc, 0, 1},
      {"Esc", {key::kEsc}, 0, 0},
      {"Left and Right beep", KeyScript{key::kLeft, key::kRight, key::kEnter}, 1, 2},
      {"Home on first, End on last beep",
       KeyScript{key::kHome, key::kEnd, key::kEnd, key::kEnter}, 17, 2},
      {"PgUp, PgDn, Tab and F1 beep",
       KeyScript{key::kPgUp, key::kPgDn, key::kTab, key::kF1, key::kEnter}, 1, 4},
      // Alt+Right (-157) and Ctrl+keypad-plus (-144) have the low bytes of C and P: an
      // extended key never selects an item.
      {"extended keys never select", KeyScript{-157, -144, key::kEnter}, 1, 2},
  };
  ExpectResultsAndBeeps(RunMain, cases);
}

TEST(LightBarMenu, DrawsItemsWithHotKeyAndLeavesBarOnChoice) {
  HeadlessPlatform platform;
  // The hot key ends the menu without Enter, yet the bar must still move to item 3, on row 4.
  ASSERT_EQ(RunMain(platform, Typed("c")), 3);
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(2, 2, 27), "A - Add a new record       ");
  EXPECT_EQ(screen.Text(18, 2, 27), "Q - Quit to DOS            ");
  EXPECT_EQ(screen.at(2, 2).attr, ColorAttr(15, 1));  // hot-key letter
  EXPECT_EQ(screen.at(2, 3).attr, ColorAttr(14, 1));
  for (int col = 2; col <= 28; ++col) EXPECT_EQ(screen.at(4, col).attr, ColorAttr(1, 3));
  EXPECT_EQ(screen.cursor.row, 4);
  EXPECT_EQ(screen.cursor.col, 29);  // just after the last character written
}

TEST(LightBarMenu, EscLeavesNoBar) {
  HeadlessPlatform platform;
  ASSERT_EQ(RunMain(platform, KeyScript{key::kDown, key::kEsc}), 0);
  for (int row = 2; row <= 18; ++row) {
    // Column 10 lies clear of the hot-key letter in column 2, so each row must show the plain item
    // colour, the row the bar was on included.
    EXPECT_EQ(platform.console().buffer().at(row, 10).attr, ColorAttr(14, 1)) << row;
  }
}

TEST(LightBarMenu, HotKeysOffWithEmptyItemOrTooManyItems) {
  for (const std::vector<std::string>& items :
       {std::vector<std::string>{"Alpha", "", "Gamma"}, std::vector<std::string>(26, "Item")}) {
    HeadlessPlatform platform;
    // With hot keys on, a would choose Alpha and i would choose the first Item. The result would
    // be 1 in both cases, so it is the two beeps that show the letters were refused.
    platform.AddKeys({'a', 'i', key::kEnter});
    EXPECT_EQ(LightBarMenu(platform, items, 1, 1, ColorAttr(14, 1), ColorAttr(15, 1),
                           ColorAttr(1, 3)),
              1);
    EXPECT_EQ(platform.console().beepCount(), 2);
    EXPECT_EQ(platform.console().buffer().at(4, 2).attr, ColorAttr(14, 1));  // item 3
  }
}

// An item that runs past column 80 is drawn up to the margin, where the cursor stops: the
// rest of its characters land in the last cell, the last of them left standing there.
TEST(LightBarMenu, AnItemPastTheMarginEndsInTheLastCell) {
  HeadlessPlatform platform;
  // Down takes the bar off the first item and Esc removes it from the second, so the items' own
  // colours can be read.
  platform.AddKeys({key::kDown, key::kEsc});
  EXPECT_EQ(LightBarMenu(platform, {"Alpha-long", "Betabetab"}, 1, 75, ColorAttr(14, 1),
                         ColorAttr(15, 1), ColorAttr(1, 3)),
            0);
  const VideoBuffer& screen = platform.console().buffer();
  // Alph fills columns 76 to 79; then a, -, l, o, n and g land in column 80 in turn, and the g
  // remains.
  EXPECT_EQ(screen.Text(2, 76, 5), "Alphg");
  EXPECT_EQ(screen.Text(3, 76, 5), "Betab");
  EXPECT_EQ(screen.at(2, 76).attr, ColorAttr(15, 1));  // the hot key
  EXPECT_EQ(screen.at(2, 80).attr, ColorAttr(14, 1));
  EXPECT_EQ(screen.Text(1, 76, 5), "     ");  // nothing written above the menu
}

TEST(LightBarMenu, SameLetterSelectsTheFirstItem) {
  HeadlessPlatform platform;
  // Beta and Bravo both start with b; the earlier one, item 2, is chosen at once.
  platform.AddKeys("b");
  EXPECT_EQ(LightBarMenu(platform, {"Alpha", "Beta", "Bravo"}, 1, 1, ColorAttr(14, 1),
                         ColorAttr(15, 1), ColorAttr(1, 3)),
            2);
}

TEST(PopupMenu, KeysAndResults) {
  // Unlike the main menu, the pop-up wraps round: Up on item 1 goes to 12 and Down on 12 goes to
  // 1, without a beep. Home on the first item still beeps.
  const std::vector<MenuCase> cases = {
      {"Up on the first item goes to the last", KeyScript{key::kUp, key::kEnter}, 12, 0},
      {"Down on the last goes to the first",
       KeyScript{key::kEnd, key::kDown, key::kEnter}, 1, 0},
      {"Left", {key::kLeft}, -1, 0},
      {"Right", {key::kRight}, -2, 0},
      {"Esc", {key::kEsc}, 0, 0},
      {"Home on first beeps", KeyScript{key::kHome, key::kEnter}, 1, 1},
      {"letters beep, no hot keys", Typed("sS") + key::kDown + key::kEnter, 2, 2},
  };
  ExpectResultsAndBeeps(RunPopup, cases);
}

TEST(PopupMenu, DrawsBoxAndReversedBar) {
  HeadlessPlatform platform;
  ASSERT_EQ(RunPopup(platform, KeyScript{key::kDown, key::kEnter}), 2);
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(4, 44, 22), "┌────────────────────┐");
  EXPECT_EQ(screen.Text(5, 44, 22), "│ Sort by FIRST NAME │");
  // The bottom border follows the last item: 4 + 12 + 1 = 17.
  EXPECT_EQ(screen.Text(17, 44, 22), "└────────────────────┘");
  EXPECT_EQ(screen.at(4, 44).attr, ColorAttr(0, 3));
  EXPECT_EQ(screen.at(5, 45).attr, ColorAttr(0, 3));  // no hot-key colour
  // The bar is passed as 12 on 0 and drawn with the pair swapped; as a background, 12 loses its
  // intensity bit and becomes 4.
  EXPECT_EQ(screen.at(6, 45).attr, ColorAttr(0, 4));  // bar 12 shown as black on red
}

}  // namespace
}  // namespace orbeck
