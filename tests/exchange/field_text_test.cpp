/*
 * Checks how a text from an exchange file ends up in the fixed-width fields of a record.
 * StoreExchangeItem fills one field and nothing else, whereas StorePhoneText may also write to a
 * comment field and to the import log, so its rows check all three. SplitPhoneExtension and
 * WordsOfLabel only take a text apart and need no record. The tests are mostly tables: each row is
 * run on its own, and the failure output names the row's text.
 */
#include "exchange/field_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exchange/import_report.h"

namespace orbeck {
namespace {

// A text in the 13-character form is read by position: characters 1 to 3, 5 to 7 and 9 to 12 are
// copied as they stand, which is why the x of "(30x)555-1234" survives. "(305)555-12" is two
// characters short of that form, so only its digits count: eight of them, put at the right behind
// two blanks. With more than ten digits the last ten stay, so 442079460958 becomes 2079460958.
// StorePhoneText treats that same number differently and moves it to a comment.
TEST(StoreExchangeItem, TakesTheOwnPhoneFormApartAndKeepsTheDigitsOfAnyOther) {
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      // The program's own form, by position, whatever stands between the punctuation.
      {"(305)555-1234", "3055551234"},
      {"(   )   -    ", "          "},
      {"(   )555-0100", "   5550100"},
      {"(30x)555-1234", "30x5551234"},
      // Any other text keeps its digits.
      {"3055551234", "3055551234"},
      {"305-555-0100", "3055550100"},
      {"305.555.0100", "3055550100"},
      {"305 555 0100", "3055550100"},
      {"(305) 555-0100", "3055550100"},
      {"+1 305 555 0100", "3055550100"},
      {"1-305-555-0100", "3055550100"},
      {"+44 20 7946 0958", "2079460958"},
      // Fewer than ten fill the number from the right; the area code stays blank.
      {"555-0100", "   5550100"},
      {"(305)555-12", "  30555512"},
      {"", "          "},
      {"n/a", "          "},
  };
  for (const Case& c : cases) {
    AddressRecord record;
    StoreExchangeItem(record, Field::phone2, c.text);
    EXPECT_EQ(record.Raw(Field::phone2), c.stored) << "text \"" << c.text << "\"";
    // Storing one phone must leave the other alone. A new record holds zero bytes, not blanks, so
    // the untouched field reads as ten zero bytes, while an empty text stored in phone2 gives ten
    // blanks.
    EXPECT_EQ(record.Raw(Field::phone1), std::string(10, '\0')) << "text \"" << c.text << "\"";
  }
}

// Raw returns a field at its full width, so both the padding and the cut show: the middle initial
// holds one character, the state three and the zip nine, which costs "1234567890" its final 0.
TEST(StoreExchangeItem, PadsOrCutsTextToTheFieldWidth) {
  AddressRecord record;
  StoreExchangeItem(record, Field::middleInitial, "AB");
  StoreExchangeItem(record, Field::state, "N");
  StoreExchangeItem(record, Field::zipCode, "1234567890");
  EXPECT_EQ(record.Raw(Field::middleInitial), "A");
  EXPECT_EQ(record.Raw(Field::state), "N  ");
  EXPECT_EQ(record.Raw(Field::zipCode), "123456789");
}

// The phone rule: a phone field is never given a number the text did not hold.
TEST(StorePhoneText, StoresWhatFitsAndKeepsTheRestInTheFirstEmptyComment) {
  // One phone text and the state of the record and log after it. The keypad rows can be worked by
  // hand: FLOWERS is 3569377, which with 800 makes ten digits once the leading 1 is dropped.
  // MATTRESS has eight letters and so makes eleven digits, one too many, and the text goes to a
  // comment. In "555-taxi x12" the x of taxi is a keypad 9, because no digits follow it, while the
  // later x starts the extension.
  struct Case {
    const char* text;
    // Empty when no phone field is left for the number; the text can then go only to a comment.
    std::optional<Field> slot;
    const char* comment1;  // before the phone, then after it
    // Null in the rows without a slot, where it must not be compared.
    const char* phone;     // the slot's ten characters after it
    // Expected without trailing blanks. A comment1 that already holds text must come through
    // unchanged, and the phone's text then goes to comment2.
    const char* comment1After;
    const char* comment2After;
    // The whole log in order. A row can expect two messages, as when letters are turned into
    // digits and an extension is kept as well; an international number with an extension gives
    // one, since its text is moved whole.
    std::vector<std::string> messages;
  } cases[] = {
      // The program's own form and numbers the ten digits hold, as before.
      {"(305)555-0147", Field::phone1, "", "3055550147", "", "", {}},
      {"(   )555-0100", Field::phone1, "", "   5550100", "", "", {}},
      {"555-0100", Field::phone1, "", "   5550100", "", "", {}},
      {"305-555-0147", Field::phone2, "", "3055550147", "", "", {}},
      {"+1 305 555 0147", Field::phone1, "", "3055550147", "", "", {}},
      {"1-305-555-0147", Field::phone1, "", "3055550147", "", "", {}},
      {"+1 555 0100", Field::phone1, "", "   5550100", "", "", {}},
      {"n/a", Field::phone1, "", "          ", "", "", {}},
      // Extensions: the number stored, the extension in the first empty comment.
      {"305-555-0147 x102", Field::phone1, "", "3055550147", "Phone 1 ext. 102", "",
       {"line 7: a phone's extension kept in a comment field"}},
      {"305-555-0147 ext. 102", Field::phone2, "", "3055550147", "Phone 2 ext. 102", "",
       {"line 7: a phone's extension kept in a comment field"}},
      {"(305) 555-0147 Ext 9", Field::phone1, "note", "3055550147", "note", "Phone 1 ext. 9",
       {"line 7: a phone's extension kept in a comment field"}},
      {"+1-418-656-9254;ext=102", Field::phone1, "", "4186569254", "Phone 1 ext. 102", "",
       {"line 7: a phone's extension kept in a comment field"}},
      {"tel:+1-418-656-9254;ext=102", Field::phone2, "", "4186569254", "Phone 2 ext. 102", "",
       {"line 7: a phone's extension kept in a comment field"}},
      {"418-656-9254 x102", Field::phone1, "", "4186569254", "Phone 1 ext. 102", "",
       {"line 7: a phone's extension kept in a comment field"}},
      // International numbers: the field blank, the whole text in a comment.
      {"+49 170 1234567", Field::phone2, "", "          ", "Phone 2: +49 170 1234567", "",
       {"line 7: a phone number longer than a phone field kept in a comment field"}},
      {"+44 20 7946 0958", Field::phone1, "x", "          ", "x", "Phone 1: +44 20 7946 0958",
       {"line 7: a phone number longer than a phone field kept in a comment field"}},
      {"0049 170 1234567", Field::phone1, "", "          ", "Phone 1: 0049 170 1234567", "",
       {"line 7: a phone number longer than a phone field kept in a comment field"}},
      {"+33 1 23 45 67 89 x5", Field::phone1, "", "          ", "Phone 1: +33 1 23 45 67 89 x5",
       "", {"line 7: a phone number longer than a phone field kept in a comment field"}},
      // A spreadsheet's number in scientific form is no number: its text in a comment.
      {"3.06E+09", Field::phone1, "", "          ", "Phone 1: 3.06E+09", "",
       {"line 7: a phone number in scientific form kept in a comment field"}},
      {"3,0555501E+9", Field::phone2, "", "          ", "Phone 2: 3,0555501E+9", "",
       {"line 7: a phone number in scientific form kept in a comment field"}},
      {"1e10", Field::phone1, "a", "          ", "a", "Phone 1: 1e10",
       {"line 7: a phone number in scientific form kept in a comment field"}},
      // A vanity number by the keypad's letters, when they make a whole number; letters before
      // the digits are no part of the number.
      {"1-800-FLOWERS", Field::phone1, "", "8003569377", "", "",
       {"line 7: a phone number's letters taken as the keypad's digits"}},
      {"(800) 555-taxi x12", Field::phone2, "", "8005558294", "Phone 2 ext. 12", "",
       {"line 7: a phone number's letters taken as the keypad's digits",
        "line 7: a phone's extension kept in a comment field"}},
      {"555-PQRS", Field::phone1, "", "   5557777", "", "",
       {"line 7: a phone number's letters taken as the keypad's digits"}},
      {"Mobile 555-0100", Field::phone1, "", "   5550100", "", "", {}},
      {"555-0101 home", Field::phone1, "", "          ", "Phone 1: 555-0101 home", "",
       {"line 7: a phone number with letters kept in a comment field"}},
      {"555-0101 x", Field::phone1, "", "          ", "Phone 1: 555-0101 x", "",
       {"line 7: a phone number with letters kept in a comment field"}},
      {"1-800-MATTRESS", Field::phone1, "", "          ", "Phone 1: 1-800-MATTRESS", "",
       {"line 7: a phone number with letters kept in a comment field"}},
      // No free phone field: the whole text in a comment, under its label.
      {"3.06E+09", std::nullopt, "", nullptr, "Mobile: 3.06E+09", "",
       {"line 7: a phone with no free field kept in a comment field"}},
      {"305-555-0199", std::nullopt, "", nullptr, "Mobile: 305-555-0199", "",
       {"line 7: a phone with no free field kept in a comment field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AddressRecord record;
    // Blanks replace the zero bytes of a new record, so a field that the call leaves alone reads
    // as blank.
    record.bytes.fill(' ');
    // An empty text leaves comment1 free to take the phone; any other makes comment2 the first
    // empty one.
    record.Store(Field::comment1, c.comment1);
    ImportLog log;
    // The label "Mobile" is passed for every row but appears only where there is no slot. With a
    // slot, the comment names the field instead, as "Phone 1" or "Phone 2". The 7 is the line
    // number that the messages begin with.
    StorePhoneText(record, c.slot, c.text, "Mobile", log, 7);
    if (c.slot) {
      EXPECT_EQ(record.Raw(*c.slot), c.phone);
    } else {
      // The two texts are joined so that one comparison shows both phone fields blank.
      EXPECT_EQ(record.Trimmed(Field::phone1) + record.Trimmed(Field::phone2), "");
    }
    EXPECT_EQ(record.Trimmed(Field::comment1), c.comment1After);
    EXPECT_EQ(record.Trimmed(Field::comment2), c.comment2After);
    // Comparing the full list also catches a message too many, which matters for the rows that
    // expect none.
    EXPECT_EQ(log.Messages(), c.messages);
  }
}

// With both comments taken, nothing already in the record may be overwritten to make room. The
// first call still stores its ten digits and loses only the extension; the second leaves its field
// blank rather than storing part of the number; the third has no field at all. Each loss is logged
// as "left out" in place of "kept in a comment field", so the user can find the line in the
// imported file.
TEST(StorePhoneText, APhoneThatNoCommentCanTakeIsReportedAsLeftOut) {
  AddressRecord record;
  record.bytes.fill(' ');
  record.Store(Field::comment1, "full");
  record.Store(Field::comment2, "full too");
  ImportLog log;
  StorePhoneText(record, Field::phone1, "305-555-0147 x102", "", log, 3);
  StorePhoneText(record, Field::phone2, "+49 170 1234567", "", log, 3);
  StorePhoneText(record, std::nullopt, "555-0100", "Pager", log, 4);
  EXPECT_EQ(record.Raw(Field::phone1), "3055550147");
  EXPECT_EQ(record.Raw(Field::phone2), "          ");
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"line 3: a phone's extension left out",
                                      "line 3: a phone number longer than a phone field left out",
                                      "line 4: a phone with no free field left out"}));
}

// An extension needs a number before its mark and digits after it. "x102" lacks the first and
// "305-555-0147 x" the second, so each comes back whole as the number with an empty extension.
// Where one is found, the comma, semicolon or blank before the mark goes with it, leaving the
// number ready to be stored.
TEST(SplitPhoneExtension, FindsTheExtensionOnlyAfterANumber) {
  struct Case {
    const char* text;
    const char* number;
    // The digits alone, without "x", "ext." or "#"; empty when there is no extension.
    const char* extension;
  } cases[] = {
      {"305-555-0147 x102", "305-555-0147", "102"},
      {"305-555-0147x102", "305-555-0147", "102"},
      {"305-555-0147, ext. 102", "305-555-0147", "102"},
      {"305-555-0147 extension 7", "305-555-0147", "7"},
      {"305-555-0147 #12", "305-555-0147", "12"},
      {"+1-418-656-9254;ext=102", "+1-418-656-9254", "102"},
      {"305-555-0147", "305-555-0147", ""},
      {"x102", "x102", ""},
      {"305-555-0147 x", "305-555-0147 x", ""},
  };
  for (const Case& c : cases) {
    const PhoneParts parts = SplitPhoneExtension(c.text);
    EXPECT_EQ(parts.number, c.number) << c.text;
    EXPECT_EQ(parts.extension, c.extension) << c.text;
  }
}

// The one reading of a phone's or address's label, for Google Contacts' groups and X-ABLabel.
TEST(WordsOfLabel, FindsHomeWorkFaxAndPagerInAnyCaseAndForm) {
  // The words are found inside a longer text too, as in "_$!<HomeFAX>!$_", the wrapping that
  // Apple's address book puts around its built-in labels. "Business" counts as work.
  struct Case {
    const char* label;
    // The flags are independent: "Work Fax" sets two of them, while "Mobile" and an empty label
    // set none.
    bool home, work, fax, pager;
  } cases[] = {
      {"Work Fax", false, true, true, false},
      {"_$!<HomeFAX>!$_", true, false, true, false},
      {"Business", false, true, false, false},
      {"PAGER", false, false, false, true},
      {"Mobile", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    const LabelWords words = WordsOfLabel(c.label);
    EXPECT_EQ(words.home, c.home) << c.label;
    EXPECT_EQ(words.work, c.work) << c.label;
    EXPECT_EQ(words.fax, c.fax) << c.label;
    EXPECT_EQ(words.pager, c.pager) << c.label;
  }
}

}  // namespace
}  // namespace orbeck
