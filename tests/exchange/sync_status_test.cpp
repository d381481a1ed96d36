/*
 * Checks the text form in which the sync status and its journal are kept: what is written must
 * read back equal, and a text that is cut, damaged or of another kind must give no result instead
 * of a partial one. Both forms rest on the escaping tested here, which keeps tabs and line ends
 * out of the values.
 */
#include "exchange/sync_status.h"

#include <gtest/gtest.h>

#include <string>

#include "support/book_builder.h"

namespace orbeck {
namespace {

AddressRecord Awkward() {  // every byte a status line must escape
  AddressRecord record = test::FilledRecord({{Field::firstName, "Ann\t%"}, {Field::city, "Gen\xe8ve"}});
  // Set directly in the bytes, so the raw record has to survive, control bytes included.
  record.bytes[200] = '\n';
  record.bytes[201] = '\0';
  return record;
}

TEST(SyncStatusTest, AStatusAndAJournalReadBackAsWritten) {
  const SyncPair withCard{"od d\tname.vcf", "uid-1", FingerprintOf("card"), 3, Awkward()};
  // A missing fingerprint and empty names must come back as just that.
  const SyncPair withoutCard{"", "", std::nullopt, 1, test::FilledRecord({})};
  const SyncStatus status{"/home/a b/WORK.ORK", 7, {withoutCard, withCard}};
  const std::optional<SyncStatus> read = ParseStatus(StatusText(status));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->book, status.book);
  EXPECT_EQ(read->generation, 7u);
  EXPECT_EQ(read->pairs, status.pairs);

  SyncJournal journal{7, {}};
  // Between them, the three changes have each optional part once present and once absent, and the
  // index 0 must stay distinct from no index.
  journal.changes.push_back({1, withCard, {{"a.vcf", std::nullopt, "BEGIN:VCARD\r\n%\r\n"}},
                             {{3, FingerprintOf(Awkward()), Awkward()}}});
  journal.changes.push_back({0, std::nullopt, {{"b.vcf", FingerprintOf("x"), std::nullopt}}, {}});
  journal.changes.push_back({std::nullopt, withoutCard, {}, {{9, std::nullopt, Awkward()}}});
  const std::optional<SyncJournal> back = ParseJournal(JournalText(journal));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->generation, 7u);
  EXPECT_EQ(back->changes, journal.changes);
}

TEST(SyncStatusTest, AStatusCutShortOrDamagedIsNone) {
  const SyncStatus status{"/b/WORK.ORK", 2, {{"a.vcf", "a", FingerprintOf("a"), 1, Awkward()}}};
  const std::string text = StatusText(status);
  EXPECT_FALSE(ParseStatus(text.substr(0, text.size() - 4)));  // no end line
  EXPECT_FALSE(ParseStatus(text.substr(0, text.size() - 1)));  // no last line end
  std::string damaged = text;
  // The "+0a" left behind reads as three plain characters instead of one byte, so the record no
  // longer has its proper size.
  damaged[damaged.find("%0a")] = '+';
  EXPECT_FALSE(ParseStatus(damaged));
  EXPECT_FALSE(ParseStatus(""));
  // An intact status is still no journal.
  EXPECT_FALSE(ParseJournal(text));
}

TEST(SyncStatusTest, EscapedTextHoldsNoTabNorLineEnd) {
  const std::string escaped = EscapeStatusText("a\tb\nc%d\xff e");
  EXPECT_EQ(escaped, "a%09b%0ac%25d%ff e");
  EXPECT_EQ(UnescapeStatusText(escaped), "a\tb\nc%d\xff e");
  EXPECT_FALSE(UnescapeStatusText("%2"));
  // Both characters after the percent sign must be hex digits; a number parser that accepts a sign
  // would let this through.
  EXPECT_FALSE(UnescapeStatusText("%+1"));
  EXPECT_FALSE(UnescapeStatusText("%AA"));  // written in lower case only
}

TEST(SyncStatusTest, RunsOfBlanksAreWrittenShort) {
  const std::string blanks300(300, ' ');
  // Three blanks stay as they are, since the short form itself takes four characters.
  EXPECT_EQ(EscapeStatusText("a   b    c"), "a   b%_04c");
  // Two hex digits count to 255 at most, so 300 blanks are split into 255 (ff) and 45 (2d).
  EXPECT_EQ(EscapeStatusText(blanks300), "%_ff%_2d");
  EXPECT_EQ(UnescapeStatusText("%_ff%_2d"), blanks300);
  EXPECT_EQ(UnescapeStatusText("x%_10y"), "x" + std::string(16, ' ') + "y");
  EXPECT_FALSE(UnescapeStatusText("%_03"));  // a run that short is written as it stands
  EXPECT_FALSE(UnescapeStatusText("%_1"));
  EXPECT_FALSE(UnescapeStatusText("%_"));
  // A record, mostly blanks, takes less than half its bytes.
  const AddressRecord record = test::FilledRecord({{Field::firstName, "Ann"}});
  EXPECT_LT(EscapeStatusText(std::string_view(record.bytes.data(), kRecordSize)).size(),
            kRecordSize / 2);
}

TEST(SyncStatusTest, AStatusOfAnotherVersionIsNotRead) {
  const SyncPair pair{"a.vcf", "a", FingerprintOf("a"), 1, Awkward()};
  std::string text = StatusText({"/b/WORK.ORK", 2, {pair}});
  ASSERT_EQ(text.find("ORBECK card sync status 1\n"), 0u);
  // Shows that the text is readable before the change, so the version alone causes the refusal
  // below.
  ASSERT_TRUE(ParseStatus(text));
  // The first 25 characters are the heading without its line end, which stays in place.
  text.replace(0, 25, "ORBECK card sync status 2");
  EXPECT_FALSE(ParseStatus(text));
}

}  // namespace
}  // namespace orbeck
