/*
 * Checks how a setting's text selects the twelve-field or nine-field form, and how a record
 * becomes one line of quoted, comma-separated fields ending in CR LF. AppendAscLine adds to the
 * caller's string, so a test that reuses the string clears it between calls.
 */
#include "exchange/asc_format.h"

#include <gtest/gtest.h>

#include <string>

#include "support/book_builder.h"

namespace orbeck {
namespace {

// Only blanks are trimmed: a leading tab makes the setting invalid. Abbreviations and empty text
// give no form either, which leaves the choice of a default to the caller.
TEST(AscFieldSetOf, TrimsAndUpperCasesTheSetting) {
  struct Case {
    const char* setting;
    std::optional<AscFieldSet> form;
  } cases[] = {
      {"YES", AscFieldSet::twelveFields}, {"yes", AscFieldSet::twelveFields},
      {" Yes  ", AscFieldSet::twelveFields}, {"NO", AscFieldSet::nineFields},
      {"no ", AscFieldSet::nineFields},     {"", std::nullopt},
      {"Y", std::nullopt},                   {"YES NO", std::nullopt},
      {"\tYES", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AscFieldSetOf(c.setting), c.form) << "setting \"" << c.setting << "\"";
  }
}

// The values cover the awkward cases: leading blanks, a comma, quotes inside a field and empty
// fields. The delete mark is set to show that neither form writes it.
AddressRecord Filled() {
  return test::MakeRecord({
      {Field::deleteMark, "***"},
      {Field::category, "Friends"},
      {Field::firstName, "  Ann"},
      {Field::lastName, "Lee, Jr."},
      {Field::middleInitial, "Q"},
      {Field::address, "1 \"Main\" St"},
      {Field::city, "Miami"},
      {Field::state, "FL"},
      {Field::zipCode, "33101"},
      {Field::phone1, "3055551234"},
      {Field::phone2, ""},
      {Field::comment1, "one"},
      {Field::comment2, ""},
  });
}

TEST(AppendAscLine, WritesQuotedFieldsInRecordOrder) {
  std::string out;
  AppendAscLine(out, Filled(), AscFieldSet::twelveFields);
  EXPECT_EQ(out,
            "\"Friends\",\"  Ann\",\"Lee, Jr.\",\"Q\",\"1 \"\"Main\"\" St\",\"Miami\",\"FL\","
            "\"33101\",\"(305)555-1234\",\"(   )   -    \",\"one\",\"\"\r\n");
  out.clear();
  // The nine-field form leaves out the category and both comments; the other fields read the same.
  AppendAscLine(out, Filled(), AscFieldSet::nineFields);
  EXPECT_EQ(out,
            "\"  Ann\",\"Lee, Jr.\",\"Q\",\"1 \"\"Main\"\" St\",\"Miami\",\"FL\","
            "\"33101\",\"(305)555-1234\",\"(   )   -    \"\r\n");
}

TEST(AppendAscLine, WritesZeroBytesAndCtrlZAsBlanks) {
  AddressRecord neverFilled;  // 256 zero bytes, as the add form leaves unfilled fields
  // Written straight into the bytes so that the second byte stays zero: R, zero, o, Ctrl-Z, x
  // comes out as "R o x", and the zero bytes after it are trimmed.
  neverFilled.bytes[InfoOf(Field::city).offset + 0] = 'R';
  neverFilled.bytes[InfoOf(Field::city).offset + 2] = 'o';
  neverFilled.bytes[InfoOf(Field::city).offset + 3] = '\x1a';  // would end the file on import
  neverFilled.bytes[InfoOf(Field::city).offset + 4] = 'x';
  std::string out;
  AppendAscLine(out, neverFilled, AscFieldSet::twelveFields);
  EXPECT_EQ(out,
            "\"\",\"\",\"\",\"\",\"\",\"R o x\",\"\",\"\",\"(   )   -    \",\"(   )   -    \","
            "\"\",\"\"\r\n");
}

TEST(AppendAscLine, FindsQuotesZeroBytesAndCtrlZAnywhereInALongField) {
  // The plain text before the first quote, zero byte or Ctrl-Z is taken in eight-byte steps:
  // each such byte at every place of a 35-byte comment.
  const struct {
    char byte;
    std::string written;
  } cases[] = {{'"', "\"\""}, {'\0', " "}, {'\x1a', " "}};
  for (const auto& c : cases) {
    // Stops before the last byte, because a zero byte there would become a trailing blank, which
    // is trimmed from the field.
    for (std::size_t at = 0; at < 34; ++at) {
      std::string comment(35, 'c');
      comment[at] = c.byte;
      AddressRecord record;
      record.Store(Field::comment1, comment);
      std::string out;
      AppendAscLine(out, record, AscFieldSet::twelveFields);
      // With a quote at place 2 this gives cc, two quotes, then the remaining 32 letters.
      std::string expected = comment.substr(0, at) + c.written + comment.substr(at + 1);
      // The surrounding quotes make the match cover the whole field, while the other fields of the
      // line are left out of the comparison.
      EXPECT_NE(out.find("\"" + expected + "\""), std::string::npos)
          << "byte " << int(c.byte) << " at " << at << ": " << out;
    }
  }
}

}  // namespace
}  // namespace orbeck
