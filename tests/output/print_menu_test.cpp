/*
 * Drives the print menu with scripted keys and checks the whole path from key press to printed
 * bytes. The pop-up and its category prompt yield an optional filter: no value means leave without
 * printing, an empty one takes every record, and other text is matched against a record's
 * category. Tests of the menu, the matching and the field trimming come first. The rest run once
 * for the listings and once for the labels, comparing the printer's bytes and lines with those in
 * the command's row. Printing must also leave the book file and the current record as they were.
 */
#include "output/print_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "output/labels.h"
#include "output/listings.h"
#include "output/print_fixture.h"
#include "platform/failure.h"
#include "support/headless.h"
#include "ui/color_attr.h"

namespace orbeck {
namespace {

using test::KeyScript;
using test::PrintTest;
using test::Typed;
using test::operator+;
using namespace std::string_literals;

// Enter takes the row the pop-up starts on, "Print by category", so the keys added after these go
// to the category prompt.
const KeyScript kByCategory = {key::kEnter};
const KeyScript kAllRecords = {key::kDown, key::kEnter};

using PrintMenu = PrintTest;

// Enter at the prompt yields the text in capitals without its trailing blanks, while a leading
// blank stays. Esc there does not leave the menu: it yields the field as it stands, case kept and
// padded to 30, so "abc" comes back with 27 blanks. Up from the first row wraps to "Quit to main
// menu", which yields nothing, as do Esc, Left and Right in the pop-up.
TEST_F(PrintMenu, YieldsTheFilterOrNothing) {
  struct Case {
    KeyScript keys;
    std::optional<std::string> filter;
  };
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
    HeadlessPlatform keys;
    test::AddKeys(keys, c.keys);
    EXPECT_EQ(ShowPrintMenu(keys), c.filter);
    // A key left over would mean that the menu had returned before reading the whole script, even
    // if the filter happened to be right.
    EXPECT_EQ(keys.keysLeft(), 0u);
  }
}

TEST_F(PrintMenu, ClearsTheWorkAreaThenShowsThePopUpAndTheCategoryPrompt) {
  Console& console = platform.console();
  // Row 3 lies above the pop-up's top border on row 4, so drawing the box cannot cover this text.
  // Nine blanks there afterwards show that the work area itself was cleared.
  console.Locate(3, 31);
  console.Print("left over");
  test::AddKeys(platform, kByCategory + Typed("abc") + key::kEnter);
  ShowPrintMenu(platform);
  const VideoBuffer& screen = console.buffer();
  EXPECT_EQ(screen.Text(3, 31, 9), std::string(9, ' '));
  // The width counts screen cells, not the bytes of the literal: 19 cells between two borders make
  // 21.
  EXPECT_EQ(screen.Text(4, 44, 21), "┌───────────────────┐");
  EXPECT_EQ(screen.Text(5, 44, 21), "│ Print by category │");
  EXPECT_EQ(screen.Text(6, 44, 21), "│ Print all records │");
  EXPECT_EQ(screen.Text(7, 44, 21), "│ Quit to main menu │");
  // Row 6 is not the row that was chosen, so this cell, the first inside the border, has the
  // colours of a plain row.
  EXPECT_EQ(screen.at(6, 45).attr, ColorAttr(0, 3));
  // The prompt takes 10 cells, so typed text starts at column 41. It stays on the screen as typed;
  // the capitals are in the filter alone.
  EXPECT_EQ(screen.Text(18, 31, 13), "Category :abc");
  EXPECT_EQ(screen.at(18, 31).attr, ColorAttr(15, 0));
}

// An empty filter selects any record, even one whose category was never filled. Otherwise case and
// trailing blanks do not count, nor do zero bytes after a stored word, but leading blanks do, and
// the whole word must match: "WORK" does not select "WORKS". A filter of 30 blanks, as Esc on an
// untouched prompt yields, selects a blank category but not one of 30 zero bytes.
TEST_F(PrintMenu, CategorySelection) {
  struct Case {
    std::string filter;
    std::string category;  // stored raw, at full width
    bool selected;
  };
  const std::string unfilled(30, '\0');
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

TEST(PutTrimmed, CopiesTheFieldUpToItsLastByteThatIsNotABlank) {
  // The oracle is the standard search for the last byte that is not a blank, on every width of
  // the record: under and over 16 bytes, the two ways PutTrimmed finds the field's end.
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
      // Zero bytes are not blanks, so a search that strayed out of an all-blank field would stop
      // on a neighbour's byte and give a wrong length.
      record.bytes.fill('\0');
      // Text is cut or padded to the field's width, so one entry tests different things in
      // different fields: "x", 14 blanks and "y" take 16 bytes, and in a narrower field the "y" is
      // lost and just "x" must be copied.
      std::string raw = text.substr(0, static_cast<std::size_t>(info.width));
      raw.resize(static_cast<std::size_t>(info.width), ' ');
      raw.copy(record.bytes.data() + info.offset, raw.size());
      std::string out(kPrintedRecordRoom, '?');
      // The returned pointer is one past the last byte copied. What the buffer holds from there on
      // is not compared.
      char* end = PutTrimmed(out.data(), record, info.field);
      const std::string_view field = record.Raw(info.field);
      // In an all-blank field the search returns npos, and npos + 1 wraps to 0, so the expected
      // text is empty.
      EXPECT_EQ(std::string(out.data(), end), field.substr(0, field.find_last_not_of(' ') + 1));
    }
  }
}

// The two print commands, each a row: the menu command, the printing it runs, and what it
// prints of a record. Both go through the same menu; each case runs on either.
struct Command {
  const char* name;
  // The command as the main program would run it, reading the choice and the category from the
  // keys.
  void (*run)(Program&, Platform&);
  // The printing alone, given a filter directly, for tests that need no menu.
  void (*print)(const Program&, Platform&, std::string_view categoryFilter);
  // Counts the lines of a record when none of them passes the printer's 80 columns. A wrapped line
  // adds to it, so code that steps through the output by this number needs short records.
  std::size_t linesPerRecord;
  std::string printedPerson;  // the bytes printed for PersonIn("John", "FRIENDS")
  // The lines printed for a record whose every field is full of W.
  std::vector<std::string> printedFullWidth;
  // The lines printed for a record of blank fields, then one of fields never filled.
  std::vector<std::string> printedBlankAndUnfilled;
};
// GoogleTest finds this by argument-dependent lookup and shows the command's name for a failing
// case instead of the bytes of the struct.
void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

class PrintCommand : public PrintTest, public ::testing::WithParamInterface<Command> {
 protected:
  // Runs the command and returns the first name of each record printed, in order.
  std::vector<std::string> Run(const KeyScript& keys) {
    test::AddKeys(platform, keys);
    GetParam().run(program_, platform);
    EXPECT_EQ(platform.keysLeft(), 0u);
    std::vector<std::string> lines = PrintedLines();
    // A remainder means a wrapped or missing line, after which the loop below would take its names
    // from the wrong lines.
    EXPECT_EQ(lines.size() % GetParam().linesPerRecord, 0u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines.size(); i += GetParam().linesPerRecord) {
      // Both commands begin a record with the first name and a blank, so "John Q Public" gives
      // "John".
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
  Append(PersonIn("Mixed", "Old Friends"));
  Append(PersonIn("Upper", "OLD FRIENDS"));
  Append(PersonIn("Leading", " OLD FRIENDS"));
  Append(PersonIn("Blank", ""));
  Append(unfilled);
  // The names are expected in the order the records were appended. Esc after typing still prints,
  // since the filter it yields matches without regard to case or padding; Esc on an empty prompt
  // picks the blank category and leaves out the unfilled one.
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
    // The cases share one platform, so the output of the case before is dropped first.
    platform.printed.clear();
    EXPECT_EQ(Run(c.keys), c.printed);
  }
}

TEST_P(PrintCommand, LeavingThePopUpPrintsNothingAndClearsTheWorkArea) {
  Append(PersonIn("Ann", "WORK"));
  // Taken once before the loop and compared after it, so a change made by any of the four ways out
  // would show.
  const std::string before = BookBytes();
  for (const KeyScript& keys : {KeyScript{key::kDown, key::kDown, key::kEnter},
                                KeyScript{key::kEsc}, KeyScript{key::kLeft},
                                KeyScript{key::kRight}}) {
    SCOPED_TRACE(test::ScriptText(keys));
    EXPECT_EQ(Run(keys), std::vector<std::string>{});
    // The count runs on through the loop, so it also shows that no earlier way out finished a
    // printer job.
    EXPECT_EQ(platform.printerJobsFinished, 0);
    EXPECT_EQ(platform.console().buffer().Text(5, 44, 21), std::string(21, ' '));
  }
  EXPECT_EQ(BookBytes(), before);
  EXPECT_EQ(program_.currentRecord, 1);
  EXPECT_EQ(program_.totalRecords, 1);
}

TEST_P(PrintCommand, PrintingClearsTheWorkAreaAndLeavesTheBookAlone) {
  Append(PersonIn("Ann", "WORK"));
  Append(PersonIn("Bob", "HOME"));
  // Stands on the second record, so that a print run which moved the position or the record buffer
  // and did not put them back is noticed.
  program_.currentRecord = 2;
  program_.recordBuffer = program_.book.Read(2);
  const std::string before = BookBytes();
  EXPECT_EQ(Run(kAllRecords), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(platform.printerJobsFinished, 1);
  EXPECT_EQ(platform.console().buffer().Text(5, 44, 21), std::string(21, ' '));
  EXPECT_EQ(BookBytes(), before);
  EXPECT_EQ(program_.currentRecord, 2);
  EXPECT_EQ(program_.recordBuffer, program_.book.Read(2));
}

TEST_P(PrintCommand, PrintsARecordAsOneJob) {
  Append(PersonIn("John", "FRIENDS"));
  GetParam().print(program_, platform, "");
  EXPECT_EQ(platform.printed, GetParam().printedPerson);
  EXPECT_EQ(platform.printerJobsFinished, 1);
}

TEST_P(PrintCommand, PrintsAFullWidthRecordWhole) {
  AddressRecord full;
  // Longer than the fields, so Store has to cut it: the expected lines hold 30 W for a name and 35
  // for a comment.
  for (const FieldInfo& info : kFields) full.Store(info.field, std::string(200, 'W'));
  Append(full);
  GetParam().print(program_, platform, "");
  EXPECT_EQ(PrintedLines(), GetParam().printedFullWidth);
}

TEST_P(PrintCommand, BlankAndUnfilledFieldsKeepTheirPlaces) {
  // Blank fields lose their text but not the separators around it. "Ann  Public" keeps both blanks
  // around the missing initial, and the empty zip code still prints as five blanks, a hyphen and
  // four blanks.
  AddressRecord blanks = PersonIn("Ann", "X");
  for (Field field : {Field::middleInitial, Field::address, Field::state, Field::zipCode,
                      Field::phone2, Field::comment2}) {
    blanks.Store(field, "");
  }
  Append(blanks);
  // A field never filled holds zero bytes; they reach the printer as they are.
  AddressRecord unfilled;
  for (const auto& [field, text] : {std::pair{Field::firstName, "Bo"}, {Field::lastName, "Li"},
                                    {Field::address, "1 Rd"}, {Field::city, "Town"},
                                    {Field::comment1, "c1"}, {Field::comment2, "c2"}}) {
    unfilled.Store(field, text);
  }
  Append(unfilled);
  GetParam().print(program_, platform, "");
  EXPECT_EQ(PrintedLines(), GetParam().printedBlankAndUnfilled);
}

TEST_P(PrintCommand, PrintsMarkedRecordsAndOnlyTheSelectedCategory) {
  AddressRecord marked = PersonIn("Marked", "Family");
  // The delete mark does not keep a record from being printed.
  marked.Store(Field::deleteMark, "***");
  Append(marked);
  Append(PersonIn("Other", "WORK"));
  Append(PersonIn("Cousin", "FAMILY  "));
  Append(PersonIn("Spaced", " FAMILY"));
  GetParam().print(program_, platform, "FAMILY");
  const std::vector<std::string> lines = PrintedLines();
  // Stops the test here on a wrong count, since the lines below index into the result.
  ASSERT_EQ(lines.size(), 2 * GetParam().linesPerRecord);
  EXPECT_EQ(lines[0].substr(0, 7), "Marked ");
  EXPECT_EQ(lines[GetParam().linesPerRecord].substr(0, 7), "Cousin ");
}

TEST_P(PrintCommand, FailingPrinterIsReportedAndTheBookIsUntouched) {
  Append(PersonIn("Ann", "WORK"));
  Append(PersonIn("Bob", "WORK"));
  const std::string before = BookBytes();
  // The failure has to come out of the print call as an exception, with the book and the position
  // in it unchanged.
  platform.printerFails = true;
  EXPECT_THROW(GetParam().print(program_, platform, ""), PlatformFailure);
  EXPECT_EQ(BookBytes(), before);
  EXPECT_EQ(program_.totalRecords, 2);
  EXPECT_EQ(program_.currentRecord, 1);
}

const std::string kW30(30, 'W');
// 142 characters at full width: 30 + 3 + 30 for the name, 1 + 30 for the address, 1 + 30 for the
// city and 17 for the state and zip code. The printer breaks it into 80 and 62.
const std::string kListingLineA =
    kW30 + " W " + kW30 + " " + kW30 + " " + kW30 + ", WWW. WWWWW-WWWW";
// 99 characters: two phones of 13 with a blank after each, then 35 + 1 + 35. It breaks into 80 and
// 19.
const std::string kListingLineB =
    "(WWW)WWW-WWWW (WWW)WWW-WWWW " + std::string(35, 'W') + " " + std::string(35, 'W');

// What the unfilled record's zero bytes print as: a zero byte for each blank a trim would take
// (middle initial, state) and the formatted zip and phone of zero bytes.
const std::string kUnfilledName = "Bo "s + '\0' + " Li";
const std::string kUnfilledPlace = "Town, "s + std::string(3, '\0') + ". " + std::string(5, '\0') +
                                   "-" + std::string(4, '\0');
const std::string kUnfilledPhone = "(" + std::string(3, '\0') + ")" + std::string(3, '\0') + "-" +
                                   std::string(4, '\0');

// A full-width listing takes five printer lines instead of three, as both its text lines wrap. The
// longest label line has 30 + 3 + 30 = 63 characters, so a label stays at six.
INSTANTIATE_TEST_SUITE_P(
    Output, PrintCommand,
    ::testing::Values(
        Command{"listings", PrintGeneralListings, PrintListing, 3,
                "John Q Public 12 Main St Springfield, IL. 62701-1234\r\n"
                "(217)555-1234 (217)555-9876 first comment second comment\r\n"
                "\r\n",
                // A line longer than the printer's 80 columns goes on on the next one.
                {kListingLineA.substr(0, 80), kListingLineA.substr(80),
                 kListingLineB.substr(0, 80), kListingLineB.substr(80), ""},
                {"Ann  Public  Springfield, .      -    ",
                 "(217)555-1234 (   )   -     first comment ", "",
                 kUnfilledName + " 1 Rd " + kUnfilledPlace,
                 kUnfilledPhone + " " + kUnfilledPhone + " c1 c2", ""}},
        Command{"labels", PrintMailingLabels, PrintLabels, 6,
                "John Q Public\r\n"
                "12 Main St\r\n"
                "Springfield, IL. 62701-1234\r\n"
                "\r\n\r\n\r\n",
                // The name line stays on one printer line.
                {kW30 + " W " + kW30, kW30, kW30 + ", WWW. WWWWW-WWWW", "", "", ""},
                // A label keeps its six lines, its blank address line too.
                {"Ann  Public", "", "Springfield, .      -    ", "", "", "",
                 kUnfilledName, "1 Rd", kUnfilledPlace, "", "", ""}}));

}  // namespace
}  // namespace orbeck
