/*
 * Tests how the print menu turns keys into a category filter, how that filter picks records, and
 * how the two print commands act on it. ShowPrintMenu yields no value when the user leaves, an
 * empty string for every record, or else text that CategorySelects compares with a record's
 * category. The parameterised tests run the commands from scripted keys to printed lines, so a
 * change to the form of the filter has to suit the menu, the comparison and both commands.
 * PutTrimmed is checked separately against the record's own trim.
 */
#include "output/print_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "output/labels.h"
#include "output/listings.h"
#include "output/print_fixture.h"
#include "support/headless.h"
#include "ui/color_attr.h"

namespace orbeck {
namespace {

using test::KeyScript;
using test::PrintTest;
using test::Typed;
using test::operator+;
using namespace std::string_literals;

// The pop-up opens on its first choice, so Enter alone goes on to the category prompt and one Down
// reaches all records. Reordering the choices breaks both scripts.
const KeyScript kByCategory = {key::kEnter};
const KeyScript kAllRecords = {key::kDown, key::kEnter};

using PrintMenu = PrintTest;

TEST_F(PrintMenu, YieldsTheFilterOrNothing) {
  struct Case {
    KeyScript keys;
    std::optional<std::string> filter;
  };
  // Enter upper-cases the text and drops trailing blanks but keeps leading ones. Esc gives the
  // prompt's whole 30 columns as they stand, so "abc" comes back in lower case with 27 blanks
  // after it. With nothing typed the two differ in meaning: "" selects every record, 30 blanks
  // only those whose category is blank. Up from the first choice lands on quitting, which yields
  // nullopt just as Esc, Left and Right do.
  const std::vector<Case> cases = {
      {kByCategory + Typed("friends") + key::kEnter, "FRIENDS"},
      {kByCategory + Typed(" Old friends  ") + key::kEnter, " OLD FRIENDS"},
      {kByCategory + key::kEnter, ""},
      {kByCategory + key::kEsc, std::string(30, ' ')},
      {kByCategory + Typed("abc") + key::kEsc, "abc" + std::string(27, ' ')},
      {kAllRecords, ""},
      {KeyScript{key::kDown, key::kDown, key::kEnter}, std::nullopt},
      {KeyScript{key::kUp, key::kEnter}, std::nullopt},
      {KeyScript{key::kEsc}, std::nullopt},
      {KeyScript{key::kLeft}, std::nullopt},
      {KeyScript{key::kRight}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::ScriptText(c.keys));
    // A new platform for each case keeps keys left over from one script from feeding the next.
    HeadlessPlatform keys;
    test::AddKeys(keys, c.keys);
    EXPECT_EQ(ShowPrintMenu(program, keys), c.filter);
    EXPECT_EQ(keys.keysLeft(), 0u);
  }
}

TEST_F(PrintMenu, ClearsTheWorkAreaThenShowsThePopUpAndTheCategoryPrompt) {
  Console& console = platform.console();
  console.Locate(3, 31);
  console.Print("left over");
  test::AddKeys(platform, kByCategory + Typed("abc") + key::kEnter);
  ShowPrintMenu(program, platform);
  const VideoBuffer& screen = console.buffer();
  // These nine cells lie left of the pop-up, which starts at column 44, so drawing over them
  // cannot explain the blanks: the work area must have been cleared.
  EXPECT_EQ(screen.Text(3, 31, 9), std::string(9, ' '));
  EXPECT_EQ(screen.Text(4, 44, 21), "┌───────────────────┐");
  EXPECT_EQ(screen.Text(5, 44, 21), "│ Print by category │");
  EXPECT_EQ(screen.Text(6, 44, 21), "│ Print all records │");
  EXPECT_EQ(screen.Text(7, 44, 21), "│ Quit to main menu │");
  EXPECT_EQ(screen.at(6, 45).attr, ColorAttr(0, 3));
  EXPECT_EQ(screen.Text(18, 31, 13), "Category :abc");
  EXPECT_EQ(screen.at(18, 31).attr, ColorAttr(15, 0));
}

TEST_F(PrintMenu, CategorySelection) {
  struct Case {
    std::string filter;
    std::string category;  // stored raw, at full width
    bool selected;
  };
  const std::string unfilled(30, '\0');
  // Case and trailing padding, blanks or zero bytes, do not count once there is text to compare,
  // but a leading blank does. A filter of blanks matches a blank category and not one of zero
  // bytes, while the empty filter skips the comparison and takes both. A filter of two zero bytes
  // is neither empty nor blank, so it selects nothing here.
  const std::vector<Case> cases = {
      {"", "WORK", true},
      {"", unfilled, true},
      {"WORK", "WORK", true},
      {"WORK", "Work", true},
      {"work" + std::string(26, ' '), "WORK", true},
      {"WORK", "WORK"s + std::string(26, '\0'), true},
      {"WORK", " WORK", false},
      {" WORK", "WORK", false},
      {"WORK", "WORKS", false},
      {"WORK", unfilled, false},
      {std::string(30, ' '), "", true},
      {std::string(30, ' '), "WORK", false},
      {std::string(30, ' '), unfilled, false},
      {"\0\0"s, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("filter '" + c.filter + "', category '" + c.category + "'");
    AddressRecord record;
    record.Store(Field::category, c.category);
    EXPECT_EQ(CategorySelects(c.filter, record), c.selected);
  }
}

TEST(PutTrimmed, EndsWhereTheFieldsTrimEndsForEveryField) {
  // The trim that looks at a whole field at once against the one that looks at it a byte at a
  // time, on every width of the record.
  const std::vector<std::string> contents = {
      "",
      "a",
      "Ann",
      "two  blanks inside",
      "\0\0\0"s,
      "zero\0after"s,
      "high \xb3\xdb\xff bytes",
      "trailing zero bytes\0\0\0"s,
      "x" + std::string(14, ' ') + "y",
      "x" + std::string(16, ' ') + "y",
      std::string(64, 'W'),
      std::string(64, '\0'),
      "\xa0" + std::string(40, '\xa0'),
  };
  for (const std::string& text : contents) {
    for (const FieldInfo& info : kFields) {
      SCOPED_TRACE(std::string(info.name) + " holding '" + text + "'");
      AddressRecord record;
      record.bytes.fill('\0');
      // The text is cut or blank-padded to the field's exact width and copied straight into the
      // record's bytes, so zero bytes and high bytes arrive unchanged. In the 30-byte category,
      // "Ann" is followed by 27 blanks.
      std::string raw = text.substr(0, static_cast<std::size_t>(info.width));
      raw.resize(static_cast<std::size_t>(info.width), ' ');
      raw.copy(record.bytes.data() + info.offset, raw.size());
      std::string out(kPrintedRecordRoom, '?');
      char* end = PutTrimmed(out.data(), record, info.field);
      // PutTrimmed returns the position just past its last byte, so the text runs from the start
      // of the buffer to there; the '?' filler beyond it is not compared.
      EXPECT_EQ(std::string(out.data(), end), std::string(record.TrimmedView(info.field)));
    }
  }
}

// Both commands go through the same menu; each case runs on either.
struct Command {
  const char* name;
  void (*run)(Program&, Platform&);
  // Run steps through the printed lines by this count, so it must change together with the layout
  // of the command's output.
  std::size_t linesPerRecord;
};
// GoogleTest finds this by argument-dependent lookup and shows a failing parameter by name instead
// of as raw bytes.
void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

class PrintCommand : public PrintTest, public ::testing::WithParamInterface<Command> {
 protected:
  // Runs the command and returns the first name of each record printed, in order.
  std::vector<std::string> Run(const KeyScript& keys) {
    test::AddKeys(platform, keys);
    GetParam().run(program, platform);
    EXPECT_EQ(platform.keysLeft(), 0u);
    std::vector<std::string> lines = PrintedLines();
    EXPECT_EQ(lines.size() % GetParam().linesPerRecord, 0u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines.size(); i += GetParam().linesPerRecord) {
      // A record's first printed line starts with its first name, which is read up to the first
      // blank. The names used in these tests must therefore hold no blank themselves.
      names.push_back(lines[i].substr(0, lines[i].find(' ')));
    }
    return names;
  }
};

TEST_P(PrintCommand, SelectsByWhatWasTypedAtTheCategoryPrompt) {
  struct Case {
    KeyScript keys;
    std::vector<std::string> printed;
  };
  // Its category was never filled: zero bytes. The wide fields get text so that its listing
  // lines stay within one printer line each.
  AddressRecord unfilled;
  for (Field field : {Field::address, Field::city, Field::comment1, Field::comment2}) {
    unfilled.Store(field, "-");
  }
  unfilled.Store(Field::firstName, "Unfilled");
  Append(Person("Mixed", "Old Friends"));
  Append(Person("Upper", "OLD FRIENDS"));
  Append(Person("Leading", " OLD FRIENDS"));
  Append(Person("Blank", ""));
  Append(unfilled);
  // After Esc the filter is "old friends" in lower case with 19 blanks, yet it picks the same two
  // records as Enter does. Esc on an untouched prompt picks "Blank" but not "Unfilled", whose
  // category holds zero bytes.
  const std::vector<Case> cases = {
      {kByCategory + Typed("old friends") + key::kEnter, {"Mixed", "Upper"}},
      {kByCategory + Typed(" old friends") + key::kEnter, {"Leading"}},
      {kByCategory + Typed("old friends") + key::kEsc, {"Mixed", "Upper"}},
      {kByCategory + key::kEnter, {"Mixed", "Upper", "Leading", "Blank", "Unfilled"}},
      {kByCategory + key::kEsc, {"Blank"}},
      {kAllRecords, {"Mixed", "Upper", "Leading", "Blank", "Unfilled"}},
      {kByCategory + Typed("nobody") + key::kEnter, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::ScriptText(c.keys));
    // Run reads everything printed so far, so the output of the case before has to go first.
    platform.printed.clear();
    EXPECT_EQ(Run(c.keys), c.printed);
  }
}

TEST_P(PrintCommand, LeavingThePopUpPrintsNothingAndClearsTheWorkArea) {
  Append(Person("Ann", "WORK"));
  const std::string before = BookBytes();
  for (const KeyScript& keys : {KeyScript{key::kDown, key::kDown, key::kEnter},
                                KeyScript{key::kEsc}, KeyScript{key::kLeft},
                                KeyScript{key::kRight}}) {
    SCOPED_TRACE(test::ScriptText(keys));
    EXPECT_EQ(Run(keys), std::vector<std::string>{});
    EXPECT_EQ(platform.printerJobsFinished, 0);
    EXPECT_EQ(platform.console().buffer().Text(5, 44, 21), std::string(21, ' '));
  }
  EXPECT_EQ(BookBytes(), before);
  EXPECT_EQ(program.currentRecord, 1);
  EXPECT_EQ(program.totalRecords, 1);
}

TEST_P(PrintCommand, PrintingClearsTheWorkAreaAndLeavesTheBookAlone) {
  Append(Person("Ann", "WORK"));
  Append(Person("Bob", "HOME"));
  // Append leaves currentRecord at 1, so moving to 2 lets the checks below notice a command that
  // resets the position.
  program.currentRecord = 2;
  program.recordBuffer = program.book.Read(2);
  const std::string before = BookBytes();
  EXPECT_EQ(Run(kAllRecords), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(platform.printerJobsFinished, 1);
  EXPECT_EQ(platform.console().buffer().Text(5, 44, 21), std::string(21, ' '));
  EXPECT_EQ(BookBytes(), before);
  EXPECT_EQ(program.currentRecord, 2);
  EXPECT_EQ(program.recordBuffer, program.book.Read(2));
}

INSTANTIATE_TEST_SUITE_P(Output, PrintCommand,
                         ::testing::Values(Command{"listings", PrintGeneralListings, 3},
                                           Command{"labels", PrintMailingLabels, 6}));

}  // namespace
}  // namespace orbeck
