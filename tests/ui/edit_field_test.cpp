/*
 * Drives the single-line field editor and its masked variant with scripted keys on a headless
 * platform, then checks the edited text, the result code, the beeps, the cursor and the screen
 * cells. The key table and the ZIP tests go through Edit, which runs the editor twice so that the
 * cursor can be read just before the last key. The other screen and cursor tests call the editor
 * directly. Where their script holds no key that ends the edit, ScriptExhausted breaks it off and
 * the console still shows the state in mid-edit.
 */
#include "ui/edit_field.h"

#include <gtest/gtest.h>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "support/headless.h"
#include "ui/color_attr.h"

namespace orbeck {
namespace {

using test::KeyScript;
using test::operator+;
using test::Typed;

// One row of the key table: the text and keys that go in, and what must come out. The initial text
// also sets the width of the field, so the expected buffer has the same length.
struct EditCase {
  const char* name;
  std::string initial;
  KeyScript keys;  // the last key must end the edit
  std::string buffer;
  int cursorCol;  // the column of the cursor when the last key was read
  int result;
  int beeps;
  // Handed to the editor unchanged. The table expects 1 to make Tab and F1 beep, 0 to let them end
  // the edit with 3 and 11, 2 to let Ctrl+Enter end it with 2, and -1 to let Alt+F10 end it with
  // 50.
  int exitKeys = 1;
};

// The field's first cell. With n characters before it the cursor stands at kCol + n, so typing ABC
// puts it at column 46.
constexpr int kRow = 9;
constexpr int kCol = 43;

// Runs the editor and records where the cursor stood when it read its last key.
struct EditRun {
  // The text, the result and the beeps come from the run with all the keys; cursorCol comes from
  // the run without the last one.
  std::string buffer;
  int result;
  long beeps;
  int cursorCol;
};

// An empty tmpl selects EditField, any other EditMaskedField. The script needs at least one key,
// because the last is split off.
EditRun Edit(const std::string& initial, const KeyScript& keys, int exitKeys,
            std::string_view tmpl = {}, std::string_view allowed = kAllowedChars) {
  HeadlessPlatform platform;
  KeyScript all = keys;
  KeyScript upToLast(all.begin(), all.end() - 1);
  test::AddKeys(platform, upToLast);
  std::string buffer = initial;
  // Run once without the final key to see where the cursor stands, then finish.
  int cursorCol = 0;
  // Without its last key the script runs out while the editor waits, and the exception leaves the
  // cursor where that key would have found it. If the editor returned early instead, cursorCol
  // would stay 0, which matches no expected column.
  try {
    if (tmpl.empty()) {
      EditField(platform, allowed, buffer, kRow, kCol, ColorAttr(15, 4), exitKeys);
    } else {
      EditMaskedField(platform, allowed, buffer, tmpl, kRow, kCol, ColorAttr(15, 4), exitKeys);
    }
  } catch (const ScriptExhausted&) {
    cursorCol = platform.console().cursor().col;
  }
  // The second run needs a platform of its own, so that the beeps of the first are not counted
  // twice, and the initial text again, because the first run has already edited buffer.
  HeadlessPlatform again;
  test::AddKeys(again, all);
  buffer = initial;
  int result = tmpl.empty()
                   ? EditField(again, allowed, buffer, kRow, kCol, ColorAttr(15, 4), exitKeys)
                   : EditMaskedField(again, allowed, buffer, tmpl, kRow, kCol, ColorAttr(15, 4),
                                     exitKeys);
  return {buffer, result, again.console().beepCount(), cursorCol};
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(EditField, KeyTable) {
  const std::string abc = "ABC" + Blanks(27);
  // Insertion keeps the length: X typed before the B of ABC and 27 blanks pushes one blank off the
  // end and leaves 26. With no blank in the last cell, as in ABCDE, it is refused with a beep.
  // Ctrl+Backspace includes the cursor's own cell: on the C of ABCDE it blanks three cells and the
  // cursor stays put.
  const std::vector<EditCase> cases = {
      {"Esc returns 0", Blanks(5), {key::kEsc}, Blanks(5), kCol, 0, 0},
      {"Enter returns 1", Blanks(5), {key::kEnter}, Blanks(5), kCol, 1, 0},
      {"Esc keeps what was typed", Blanks(5), Typed("ab") + key::kEsc, "ab   ", kCol + 2, 0, 0},
      {"typing ABC", Blanks(30), Typed("ABC") + key::kEnter, abc, kCol + 3, 1, 0},
      {"End after ABC stays on the fourth cell", Blanks(30),
       Typed("ABC") + key::kEnd + key::kEnter, abc, kCol + 3, 1, 0},
      {"Home", Blanks(30), Typed("ABC") + key::kHome + key::kEnter, abc, kCol, 1, 0},
      {"31st character beeps", Blanks(30), Typed(std::string(31, 'x')) + key::kEnter,
       std::string(30, 'x'), kCol + 30, 1, 1},
      {"Left from past the end is on the last cell", Blanks(30),
       Typed(std::string(30, 'x')) + key::kLeft + key::kEnter, std::string(30, 'x'), kCol + 29,
       1, 0},
      {"insert in the middle", abc, KeyScript{key::kRight, key::kIns} + Typed("X") + key::kEnter,
       "AXBC" + Blanks(26), kCol + 2, 1, 0},
      {"insert into a full field beeps", "ABCDE",
       KeyScript{key::kRight, key::kIns} + Typed("X") + key::kEnter, "ABCDE", kCol + 1, 1, 1},
      {"Backspace on the first cell is silent", "AB", KeyScript{key::kBackspace, key::kEnter},
       "AB", kCol, 1, 0},
      {"Left on the first cell beeps", "AB", KeyScript{key::kLeft, key::kEnter}, "AB", kCol, 1, 1},
      {"Backspace deletes to the left", "ABCD",
       KeyScript{key::kEnd, key::kBackspace, key::kBackspace, key::kEnter}, "AB  ", kCol + 2, 1,
       0},
      {"Del pulls the rest left", "ABCD", KeyScript{key::kRight, key::kDel, key::kEnter}, "ACD ",
       kCol + 1, 1, 0},
      {"Del past the end does nothing", "AB", KeyScript{key::kEnd, key::kDel, key::kEnter}, "AB",
       kCol + 2, 1, 0},
      {"Right past the end beeps", "A", KeyScript{key::kRight, key::kRight, key::kEnter}, "A",
       kCol + 1, 1, 1},
      {"Ctrl+Backspace on the third character", "ABCDE",
       KeyScript{key::kRight, key::kRight, key::kCtrlBackspace, key::kEnter}, "   DE", kCol + 2,
       1, 0},
      {"Ctrl+Backspace past the end blanks all", "ABC",
       KeyScript{key::kEnd, key::kCtrlBackspace, key::kEnter}, "   ", kCol + 3, 1, 0},
      {"Ctrl+End blanks from the cursor", "ABCDE",
       KeyScript{key::kRight, key::kCtrlEnd, key::kEnter}, "A    ", kCol + 1, 1, 0},
      {"Ctrl+Home blanks all and goes home", "ABCDE",
       KeyScript{key::kEnd, key::kCtrlHome, key::kEnter}, Blanks(5), kCol, 1, 0},
      {"Tab, Up, Down, PgUp, PgDn, F1 beep with exitKeys 1", "A",
       KeyScript{key::kTab, key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kF1, key::kEnter},
       "A", kCol, 1, 6},
      {"a character outside the allowed set beeps", Blanks(3), Typed("a\"b") + key::kEnter,
       "ab ", kCol + 2, 1, 1},
      {"Tab returns 3 with exitKeys 0", "A", {key::kTab}, "A", kCol, 3, 0, 0},
      {"F1 returns 11 with exitKeys 0", "A", {key::kF1}, "A", kCol, 11, 0, 0},
      {"Alt+F10 returns 50 with exitKeys -1", "A", {key::kAltF1 - 9}, "A", kCol, 50, 0, -1},
      {"exitKeys 2 lets Ctrl+Enter end", "A", {key::kCtrlEnter}, "A", kCol, 2, 0, 2},
      // Zero bytes count as characters: End goes past them, insert refuses them at the end.
      {"End goes past zero bytes", std::string("AB\0\0", 4), KeyScript{key::kEnd, key::kEnter},
       std::string("AB\0\0", 4), kCol + 4, 1, 0},
      {"insert refused while the last byte is zero", std::string("A\0", 2),
       KeyScript{key::kIns} + Typed("X") + key::kEnter, std::string("A\0", 2), kCol, 1, 1},
      {"Ctrl+Home turns zero bytes into blanks", std::string(3, '\0'),
       KeyScript{key::kCtrlHome, key::kEnter}, Blanks(3), kCol, 1, 0},
  };
  for (const EditCase& c : cases) {
    EditRun run = Edit(c.initial, c.keys, c.exitKeys);
    SCOPED_TRACE(std::string(c.name) + ": " + test::ScriptText(c.keys));
    EXPECT_EQ(run.buffer, c.buffer);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.beeps, c.beeps);
    EXPECT_EQ(run.cursorCol, c.cursorCol);
  }
}

TEST(EditField, YesNoAnswerAllowsOnlyYyNn) {
  // The x is refused with the one beep and leaves the single cell free for the y.
  EditRun run = Edit(" ", Typed("xy") + key::kEnter, 1, {}, "YyNn");
  EXPECT_EQ(run.buffer, "y");
  EXPECT_EQ(run.beeps, 1);
}

TEST(EditField, ShowsTheModesCursorWhileEditingAndRestoresTheCallersAfter) {
  // The caller leaves the cursor hidden at row 20, column 5.
  constexpr Cursor kCallers{.row = 20, .col = 5, .visible = false};
  struct CursorCase {
    const char* name;
    std::string initial;
    KeyScript keys;
    bool ends;  // the last key ends the edit
    Cursor cursor;  // visible and startLine / endLine checked while editing; all of it after
  };
  // The first two scripts stop in mid-edit, in overwrite and in insert mode. The third switches to
  // insert before Enter, so a block cursor has to be undone as well.
  const CursorCase cases[] = {
      {"overwrite: underline", std::string("AB") + '\0' + ' ', {'x'}, false,
       {.visible = true, .startLine = 6, .endLine = 7}},
      {"insert: block", "  ", {key::kIns}, false, {.visible = true, .startLine = 4, .endLine = 7}},
      {"after Enter", "  ", {key::kIns, key::kEnter}, true, kCallers},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform platform;
    Console& console = platform.console();
    console.Locate(kCallers.row, kCallers.col);
    console.ShowCursor(false);
    // Confirms the starting point, shape lines included, so that the same comparison after Enter
    // shows a real restoration.
    ASSERT_EQ(console.cursor(), kCallers);
    test::AddKeys(platform, c.keys);
    std::string buffer = c.initial;
    if (c.ends) {
      EditField(platform, kAllowedChars, buffer, kRow, kCol, ColorAttr(15, 4), 1);
      EXPECT_EQ(console.cursor(), c.cursor);
    } else {
      EXPECT_THROW(EditField(platform, kAllowedChars, buffer, kRow, kCol, ColorAttr(15, 4), 1),
                   ScriptExhausted);
      // Row and column are left out here, since they follow the editing and the case does not give
      // them.
      EXPECT_EQ(console.cursor().visible, c.cursor.visible);
      EXPECT_EQ(console.cursor().startLine, c.cursor.startLine);
      EXPECT_EQ(console.cursor().endLine, c.cursor.endLine);
    }
  }
}

TEST(EditField, ShowsTheFieldInRedOnLightGreyWhileEditing) {
  HeadlessPlatform platform;
  std::string buffer = std::string("AB") + '\0' + ' ';
  platform.AddKeys({'x'});
  EXPECT_THROW(EditField(platform, kAllowedChars, buffer, kRow, kCol, ColorAttr(15, 4), 1),
               ScriptExhausted);
  const VideoBuffer& screen = platform.console().buffer();
  EXPECT_EQ(screen.Text(kRow, kCol, 4), "xB  ");  // the zero byte shows as a blank
  for (int col = kCol; col < kCol + 4; ++col) {
    // The caller passes 15 on 4. The expected 4 on 7 is that pair swapped, with 15 losing its
    // intensity bit (15 - 8 = 7).
    EXPECT_EQ(screen.at(kRow, col).attr, ColorAttr(4, 7)) << col;
  }
}

TEST(EditField, ControlBytesAreDrawnAsGlyphsWithoutBeeping) {
  HeadlessPlatform platform;
  // Bytes 7 and 13 are the bell and the carriage return when output as control codes; here they
  // must appear as their code page 437 glyphs.
  std::string buffer = "\x07\x0d";
  platform.AddKeys({key::kEnter});
  EditField(platform, kAllowedChars, buffer, kRow, kCol, ColorAttr(15, 4), 1);
  EXPECT_EQ(platform.console().buffer().Text(kRow, kCol, 2), "•♪");
  EXPECT_EQ(platform.console().beepCount(), 0);
}

TEST(EditMaskedField, ZipTemplate) {
  // Ten columns for nine stored characters: the blanks are slots, and the hyphen at kCol + 5 is
  // shown but does not enter the buffer.
  const std::string zip = "     -    ";
  EditRun all = Edit(Blanks(9), Typed("123456789") + key::kEnter, 1, zip);
  EXPECT_EQ(all.buffer, "123456789");
  EXPECT_EQ(all.cursorCol, kCol + 10);

  // After 1 to 6, two Backspaces delete the 6 and then the 5, crossing the hyphen.
  EditRun back = Edit(Blanks(9), Typed("123456") + key::kBackspace + key::kBackspace + key::kEnter,
                     1, zip);
  EXPECT_EQ(back.buffer, "1234     ");
  // From kCol + 7, two Backspaces go back three columns: two slots and the hyphen between them.
  EXPECT_EQ(back.cursorCol, kCol + 4);

  EditRun six = Edit(Blanks(9), Typed("123456") + key::kEnter, 1, zip);
  EXPECT_EQ(six.cursorCol, kCol + 7);  // the sixth character landed one column after the "-"
}

TEST(EditMaskedField, ShowsTemplateWithBufferInSlots) {
  HeadlessPlatform platform;
  std::string phone = "1234567890";
  // End goes past the tenth digit, Backspace deletes the 0 and the 9 takes its slot.
  platform.AddKeys({key::kEnd, key::kBackspace, '9', key::kEnter});
  EXPECT_EQ(EditMaskedField(platform, kAllowedChars, phone, "(   )   -    ", kRow, kCol,
                            ColorAttr(15, 4), 1),
            1);
  EXPECT_EQ(phone, "1234567899");
  EXPECT_EQ(platform.console().buffer().Text(kRow, kCol, 13), "(123)456-7899");
  // This cell holds the template's parenthesis, so the editing colours cover the fixed characters
  // too, and they remain after Enter.
  EXPECT_EQ(platform.console().buffer().at(kRow, kCol).attr, ColorAttr(4, 7));
}

}  // namespace
}  // namespace orbeck
