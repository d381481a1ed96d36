/*
 * Checks how records that changed between two states of a book are matched up, and what counts as
 * the same card. Records are first reduced to CardTexts, and PairChangedRecords then works on two
 * lists of these and answers with indexes into them. The last test covers the reduction itself,
 * through SameCardContent and CardContentKey.
 */
#include "exchange/record_pairing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/book_builder.h"

namespace orbeck {
namespace {

// Goes through a real record, so the texts compared have the form CardTextsOf gives them.
CardTexts Texts(const std::string& first, const std::string& last, const std::string& city,
                const std::string& phone, const std::string& comment = "") {
  return CardTextsOf(test::MakeRecord({{Field::firstName, first}, {Field::lastName, last},
                                       {Field::city, city}, {Field::phone1, phone},
                                       {Field::comment1, comment}}));
}

// Records left without a partner do not appear in the expected pairs.
struct PairingCase {
  const char* name;
  std::vector<CardTexts> before;
  std::vector<CardTexts> after;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (before, after), by after
};

// Equal first and last names, whatever their letter case, are enough for a pair. With one name
// equal, the agreeing fields must outnumber the differing ones: Ann Lee to Ann Li with city and
// phone kept is 3 to 1 and pairs, but with the city changed too it is 2 to 2 and does not. Fields
// blank on both sides do not count as agreeing, or Ann Lee and Ann Orr would pair by 3 to 1.
TEST(RecordPairingTest, AChangedRecordPairsWithTheVanishedOneItWasEditedFrom) {
  const PairingCase cases[] = {
      {"the same names, another city", {Texts("Ann", "Lee", "Miami", "3055550101")},
       {Texts("Ann", "Lee", "Doral", "3055550101")}, {{0, 0}}},
      {"a name's letter case put right", {Texts("ann", "LEE", "Miami", "3055550101")},
       {Texts("Ann", "Lee", "Miami", "3055550199")}, {{0, 0}}},
      {"one name kept, more fields agreeing than differing",
       {Texts("Ann", "Lee", "Miami", "3055550101")}, {Texts("Ann", "Li", "Miami", "3055550101")},
       {{0, 0}}},
      {"one name kept, as many fields differing as agreeing",
       {Texts("Ann", "Lee", "Miami", "3055550101")}, {Texts("Ann", "Li", "Doral", "3055550101")},
       {}},
      {"one name alike and nothing else", {Texts("Ann", "Lee", "", "")},
       {Texts("Ann", "Orr", "", "")}, {}},
      {"both names changed", {Texts("Ann", "Lee", "Miami", "3055550101")},
       {Texts("Anna", "Li", "Miami", "3055550101")}, {}},
      {"no name", {Texts("", "", "Miami", "3055550101")}, {Texts("", "", "Doral", "3055550101")},
       {}},
      {"of two with the same names, the one with most fields agreeing",
       {Texts("Ann", "Lee", "Miami", "3055550101"), Texts("Ann", "Lee", "Tampa", "8135550102")},
       {Texts("Ann", "Lee", "Tampa", "8135550199")}, {{1, 0}}},
      {"a tie goes by book order",
       {Texts("Ann", "Lee", "Miami", "3055550101"), Texts("Ann", "Lee", "Miami", "3055550101")},
       {Texts("Ann", "Lee", "Doral", "3055550101"), Texts("Ann", "Lee", "Ocala", "3055550101")},
       {{0, 0}, {1, 1}}},
      {"the same names before one name",
       {Texts("Ann", "Li", "Miami", "3055550101"), Texts("Ann", "Lee", "Doral", "")},
       {Texts("Ann", "Lee", "Miami", "3055550101")}, {{1, 0}}},
  };
  for (const PairingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const RecordPair& pair : PairChangedRecords(c.before, c.after)) {
      found.emplace_back(pair.before, pair.after);
    }
    // The expected pairs are written in order of the after index, so the result is sorted the same
    // way and the test does not depend on the order in which pairs are found.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(found, c.pairs);
  }
}

// Zero bytes, Ctrl-Z and trailing blanks are padding a card does not carry; a line break is a
// blank on it.
TEST(RecordPairingTest, CardTextsLeaveOutWhatACardDoesNotCarry) {
  AddressRecord zeros;  // every field zero bytes, as the add form leaves them
  zeros.Store(Field::firstName, "Ann");
  AddressRecord blanks = test::FilledRecord({{Field::firstName, "Ann"}});
  EXPECT_TRUE(SameCardContent(CardTextsOf(zeros), CardTextsOf(blanks)));
  // Records with the same content must also have the same key, however their empty fields are
  // padded.
  EXPECT_EQ(CardContentKey(CardTextsOf(zeros)), CardContentKey(CardTextsOf(blanks)));
  // A delete mark belongs to the record and not to its card, so setting one does not change the
  // content.
  blanks.Store(Field::deleteMark, "***");
  EXPECT_TRUE(SameCardContent(CardTextsOf(zeros), CardTextsOf(blanks)));
  // The inner line feed turns into a blank; the carriage return at the end does too and is then
  // trimmed as padding.
  blanks.Store(Field::comment1, "two\nlines\r");
  EXPECT_EQ(CardTextsOf(blanks)[static_cast<std::size_t>(Field::comment1)], "two lines");
  EXPECT_FALSE(SameCardContent(CardTextsOf(zeros), CardTextsOf(blanks)));
}

}  // namespace
}  // namespace orbeck
