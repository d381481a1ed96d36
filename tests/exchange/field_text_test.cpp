#include "exchange/field_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orbeck {
namespace {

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
    EXPECT_EQ(record.Raw(Field::phone1), std::string(10, '\0')) << "text \"" << c.text << "\"";
  }
}

TEST(StoreExchangeItem, PadsOrCutsTextToTheFieldWidth) {
  AddressRecord record;
  StoreExchangeItem(record, Field::middleInitial, "AB");
  StoreExchangeItem(record, Field::state, "N");
  StoreExchangeItem(record, Field::zipCode, "1234567890");
  EXPECT_EQ(record.Raw(Field::middleInitial), "A");
  EXPECT_EQ(record.Raw(Field::state), "N  ");
  EXPECT_EQ(record.Raw(Field::zipCode), "123456789");
}

}  // namespace
}  // namespace orbeck
