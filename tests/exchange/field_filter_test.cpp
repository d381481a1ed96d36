#include "exchange/field_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/book_builder.h"

namespace orbeck {
namespace {

// Each filter against one record, whose fields are written as its CSV items write them: the
// phone "(305) 555-0100", the zip "33135-1234".
TEST(FieldFilter, MatchesLettersInAnyCaseAndPhonesAndZipsByTheirDigits) {
  const AddressRecord record = test::MakeRecord({{Field::firstName, "Jos\x82"},  // José
                                                 {Field::lastName, "Lee"},
                                                 {Field::city, "Z\x81rich"},  // Zürich
                                                 {Field::zipCode, "331351234"},
                                                 {Field::phone1, "3055550100"}});
  const struct {
    std::string filter;  // NAME=TEXT, in code page 437
    bool matches;
  } kCases[] = {
      {"last name=ee", true},
      {"last name=x", false},
      {"city=Z\x9AR", true},         // ZÜR: code page 437's two cases of a letter alike
      {"city=zur", false},           // no accent dropped
      {"first name=JOS\x90", true},  // JOSÉ
      {"zip=33135-1234", true},
      {"zip=331351234", true},
      {"zip=3135 12", true},    // digits and punctuation: on the zip's digits
      {"zip=1234 a", false},    // a letter: on the text
      {"home phone=0100", true},
      {"home phone=555.01", true},         // punctuation left out
      {"home phone=+1 305", true},         // a leading +1 dropped
      {"home phone=1-305-555", true},      // a leading 1 before punctuation dropped
      {"home phone=13055550100", true},    // eleven digits, the 1 dropped
      {"home phone=1305", false},          // a 1 that starts a number is kept
      {"home phone=x", false},             // no digit: on the text
      {"work phone=305", false},           // an empty phone
      {"city=", true},                     // no text: every record
  };
  for (const auto& c : kCases) {
    const std::optional<FieldFilter> filter = FieldFilterOf(c.filter);
    ASSERT_TRUE(filter) << c.filter;
    EXPECT_EQ(filter->Matches(record), c.matches) << c.filter;
  }
}

TEST(FieldFilter, SplitsAtTheFirstEqualsSignAndNamesAField) {
  const struct {
    std::string nameAndText;
    std::optional<Field> field;  // none: no filter
    std::string text;
  } kCases[] = {
      {"City=a=b", Field::city, "a=b"},
      {"Home Phone=", Field::phone1, ""},
      {"lastname=Lee", Field::lastName, "Lee"},
      {"city", std::nullopt, ""},
      {"=x", std::nullopt, ""},
      {"size=9", std::nullopt, ""},
      // UTF-8 text of a script code page 437 lacks, as an import stores it.
      {"Last Name=\u041f\u0435\u0442\u0440\u043e\u0432\u0430", Field::lastName, "Petrova"},
      {"City=Z\u00fcrich", Field::city, "Z\u00fcrich"},
  };
  for (const auto& c : kCases) {
    const std::optional<FieldFilter> filter = FieldFilterOf(c.nameAndText);
    ASSERT_EQ(filter.has_value(), c.field.has_value()) << c.nameAndText;
    if (!filter) continue;
    EXPECT_EQ(filter->field, *c.field) << c.nameAndText;
    EXPECT_EQ(filter->text, c.text) << c.nameAndText;
  }
}

}  // namespace
}  // namespace orbeck
