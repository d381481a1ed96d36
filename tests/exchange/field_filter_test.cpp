#include "exchange/field_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
    std::string filter;  // NAME=TEXT, in UTF-8
    bool matches;
  } kCases[] = {
      {"last name=ee", true},
      {"last name=x", false},
      {"city=ZÜR", true},
      {"city=zur", false},           // no accent dropped
      {"first name=JOSÉ", true},
      {"first name=JOSE\u0301", true},  // É as E and a combining accent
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

// Letters code page 437 holds in one case only (Ú, Ÿ, ß, Σ's final form) against records in
// the other case or in the case it has: Unicode's folding on both sides.
TEST(FieldFilter, FoldsLetterCaseOverUnicodeOnTheFilterAndTheRecord) {
  const struct {
    std::string stored;  // code page 437
    std::string sought;  // UTF-8
    bool matches;
  } kCases[] = {
      {"o'brien-n\xa3\xa4\x65z", "o'brien-NÚÑEZ", true},  // núñez: Ú is not in code page 437
      {"O'BRIEN-N\xa3\xa5\x45Z", "o'brien-núñez", true},  // NúÑEZ
      {"Ha\x98", "HAŸ", true},                            // Haÿ: Ÿ is not in code page 437
      {"Stra\xe1\x65", "STRASSE", true},                  // Straße: ß folds to ss
      {"STRASSE", "straße", true},
      {"\xe4\x69gma", "σIGMA", true},                     // Σigma
      {"\xe4\x69gma", "ςigma", true},                     // final sigma folds as σ
      {"\xe0lpha", "ΑLPHA", true},                        // αlpha, Greek capital alpha sought
      {"\xe0lpha", "ALPHA", false},                       // a Latin A is no alpha
      {"N\xa4\x65z", "nunez", false},                     // Ñ is not N
      {"\xe6m", "μM", true},                              // µm: the micro sign folds as μ
      // A script code page 437 lacks, sought as an import stores it: transliterated.
      {"Petrova", "ПЕТРОВА", true},
      {"Petrova", "Петров", true},
      {"Demetres", "Δημήτρης", true},
      {"HAY", "HAŸ", true},                               // as an import stores HAŸ
      {"NU\xa5\x45Z", "núñez", false},                   // NUÑEZ holds no ú
      {"NU\xa5\x45Z", "NÚÑEZ", true},                    // as an import stores NÚÑEZ
  };
  for (const auto& c : kCases) {
    const AddressRecord record = test::MakeRecord({{Field::lastName, c.stored}});
    const std::optional<FieldFilter> filter = FieldFilterOf("Last Name=" + c.sought);
    ASSERT_TRUE(filter) << c.sought;
    EXPECT_EQ(filter->Matches(record), c.matches) << c.sought;
  }
  EXPECT_EQ(FoldedUtf8("O'Brien-NÚÑEZ Ÿ ß"), "o'brien-núñez ÿ ss");
  EXPECT_EQ(FoldedCp437("\x9a\x90\xe1"), "üéss");  // ÜÉß
}

// Phones looks in both phone fields, Phone in Home Phone alone; --any in each of the twelve,
// each by its own rule, a phone by its digits only for a text of digits and punctuation.
TEST(FieldFilter, PhonesMatchesEitherPhoneAndAnyEveryField) {
  const AddressRecord record = test::MakeRecord({{Field::category, "Golf"},
                                                 {Field::lastName, "Lee"},
                                                 {Field::zipCode, "331351234"},
                                                 {Field::phone1, "3055550100"},
                                                 {Field::phone2, "9545550209"},
                                                 {Field::comment2, "Gate code 4471"}});
  const struct {
    std::string filter;  // NAME=TEXT, or "any " and the text of --any
    bool matches;
  } kCases[] = {
      {"Phones=0209", true},
      {"phones=(305) 555", true},
      {"PHONES=555-01", true},
      {"phones=7777", false},
      {"Phone=0209", false},         // Home Phone alone
      {"Phone=0100", true},
      {"Work Phone=954", true},
      {"any GOLF", true},            // the category
      {"any 954-555-0209", true},    // Work Phone by its digits
      {"any 33135-1234", true},      // the zip by its digits
      {"any code 44", true},         // Comment 2
      {"any 4471", true},            // digits in a text field, as its text
      {"any lee 305", false},        // a letter: phones by their text too
      {"any 30", true},              // digits alone: the phone's 305
      {"any lee", true},
      {"any Miami", false},
  };
  for (const auto& c : kCases) {
    const std::optional<FieldFilter> filter =
        c.filter.starts_with("any ") ? AnyFieldFilter(c.filter.substr(4)) : FieldFilterOf(c.filter);
    ASSERT_TRUE(filter) << c.filter;
    EXPECT_EQ(filter->Matches(record), c.matches) << c.filter;
  }
  EXPECT_EQ(AnyFieldFilter("x").fields(), ExchangedFields());
  EXPECT_EQ(ExchangedFields().size(), 12u);
}

TEST(FieldFilter, SplitsAtTheFirstEqualsSignAndNamesAField) {
  const struct {
    std::string nameAndText;
    std::vector<Field> fields;  // none: no filter
    std::string text;
  } kCases[] = {
      {"City=a=b", {Field::city}, "a=b"},
      {"Home Phone=", {Field::phone1}, ""},
      {"lastname=Lee", {Field::lastName}, "Lee"},
      {"Phone=1", {Field::phone1}, "1"},
      {"Phones=1", {Field::phone1, Field::phone2}, "1"},
      {"phones:=1", {Field::phone1, Field::phone2}, "1"},
      {"city", {}, ""},
      {"=x", {}, ""},
      {"size=9", {}, ""},
      {"Last Name=\u041f\u0435\u0442\u0440\u043e\u0432\u0430", {Field::lastName},
       "\u041f\u0435\u0442\u0440\u043e\u0432\u0430"},
      {"City=Z\u00fcrich", {Field::city}, "Z\u00fcrich"},
  };
  for (const auto& c : kCases) {
    const std::optional<FieldFilter> filter = FieldFilterOf(c.nameAndText);
    ASSERT_EQ(filter.has_value(), !c.fields.empty()) << c.nameAndText;
    if (!filter) continue;
    EXPECT_EQ(filter->fields(), c.fields) << c.nameAndText;
    EXPECT_EQ(filter->text(), c.text) << c.nameAndText;
  }
}

}  // namespace
}  // namespace orbeck
