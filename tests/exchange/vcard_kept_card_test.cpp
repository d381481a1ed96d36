/*
 * Checks that vCards written by other programs survive an edit: ReadKeptCards turns text into
 * cards that hold both their properties as read and the record they give, and AppendKeptCard
 * writes a card back from its old and new record. The constants supply the input, and WrittenBack
 * runs them through both calls with an edit made in between. The expected text is the input with a
 * few lines swapped, so a stray change anywhere else in a card fails too. The last test covers
 * ChangedCardFields, which compares two records without a card.
 */
#include "exchange/vcard_kept_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/import_report.h"
#include "exchange/vcard_format.h"

namespace orbeck {
namespace {

// Cards in the shapes other programs write them, with what ORBECK does not carry: a phone's
// 2.1 export (quoted-printable UTF-8, a folded BASE64 photo ended by an empty line, X- lines),
// a mail program's 3.0 (groups and their labels, EMAIL, PRODID, REV, its own UID), khard's 4.0
// (a tel: URI, N's prefix, ADR's extended address and country), and a card with LF line ends.
const std::string kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:2.1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
    "TEL;CELL:305-555-0150\r\nTEL;HOME;VOICE:305-555-0147\r\n"
    "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Stra=C3=9Fe 1;K=C3=B6ln;;50667;\r\n"
    "EMAIL;HOME:j@example.com\r\n"
    "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQ\r\n AAAQABAAD/2wBDAAgGBgcG\r\n\r\n"
    "X-CUSTOM-RINGTONE:bell\r\n"
    "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:bitte a=\r\nnrufen\r\nEND:VCARD\r\n";
// The fax is the first TEL here, and its type comes from the group's X-ABLabel alone. The home
// number fills phone 1 and the mobile phone 2, so the cases below that edit those fields must
// leave item1.TEL as it is.
const std::string kMailCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example//Mail 1.0//EN\r\nN:Okafor;Chidi;;;\r\n"
    "FN:Chidi Okafor\r\nEMAIL;type=INTERNET;type=WORK;type=pref:chidi@example.com\r\n"
    "item1.TEL:305-555-0112\r\nitem1.X-ABLabel:Work Fax\r\n"
    "TEL;type=CELL;type=VOICE:305-555-0111\r\nTEL;type=HOME;type=VOICE:305-555-0114\r\n"
    "item2.ADR;type=WORK;type=pref:;;9 Harbor Way;Tampa;FL;33601;USA\r\n"
    "item2.X-ABLabel:_$!<Work>!$_\r\nNOTE:Met at the fair\r\nREV:2024-01-01T12:00:00Z\r\n"
    "UID:4F1C9A2E-0B7D-4E55-9C1A-77D2A0E3B6F1\r\nEND:VCARD\r\n";
// FN lacks the Q and the Dr. that N holds, so a changed last name shows whether FN is edited as it
// stands or built anew from N: the names case expects "Ana Lee".
const std::string kKhardCard =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:o5d1rh1c1hrw71tbd6tosvqaiua51v3fem43\r\n"
    "ADR;TYPE=home:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\nCATEGORIES:Family,Friends\r\n"
    "EMAIL;TYPE=home:ana@example.com\r\nFN:Ana N\xC3\xBA\xC3\xB1" "ez\r\n"
    "N:N\xC3\xBA\xC3\xB1" "ez;Ana;Q;Dr.;\r\nNOTE:line one\\nline two\r\nREV:20240101T120000Z\r\n"
    "TEL;TYPE=home,pref;VALUE=uri:tel:305-555-0147\r\nTEL;TYPE=cell:305-555-0150\r\nEND:VCARD\r\n";
// Texts longer than the record's fields: a given name, a street.
const std::string kLongCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dr. Maximiliano-Alexander-Bartholomew Smith Jr.\r\n"
    "N:Smith;Maximiliano-Alexander-Bartholomew;;Dr.;Jr.\r\n"
    "ADR:;;12345 Extraordinarily Long Boulevard West;Miami;FL;33101;\r\nEND:VCARD\r\n";
// With LF alone for line ends, a line added to this card shows whether the writer takes the card's
// own line end or puts in CR LF.
const std::string kLineFeedCard =
    "BEGIN:VCARD\nVERSION:3.0\nFN:Bo Day\nN:Day;Bo;;;\nX-KEPT:1\nEND:VCARD\n";

// Each card of the text written back with the change made to the record it gave: only the
// card fields the change touches are replaced.
std::string WrittenBack(const std::string& cards, const std::function<void(AddressRecord&)>& change) {
  // One ExchangeText serves both the reading and the writing.
  const ExchangeText text;
  ImportLog log;
  std::string out;
  for (const KeptCard& card : ReadKeptCards(cards, text, log)) {
    // The edit goes to a copy, because card.record must stay as read: it is the old side of the
    // comparison that tells which properties to replace.
    AddressRecord now = card.record;
    change(now);
    // Each card is appended to the same string, so the result can be compared with the whole
    // input, in the order of its cards.
    EXPECT_TRUE(AppendKeptCard(out, card, card.record, now, text));
  }
  EXPECT_FALSE(log.stopped());
  return out;
}

// The five cards run as one text, which mixes versions, line ends and encodings from one card to
// the next. The empty line that ends the photo must come out too, although it is no part of the
// photo's own bytes, as the next test shows.
TEST(KeptCard, ForeignCardsWrittenBackUnchangedComeOutByteForByte) {
  const std::string all = kPhoneCard + kMailCard + kKhardCard + kLongCard + kLineFeedCard;
  EXPECT_EQ(WrittenBack(all, [](AddressRecord&) {}), all);
}

TEST(KeptCard, KeepsEachPropertyAsRead) {
  const ExchangeText text;
  ImportLog log;
  const std::vector<KeptCard> cards = ReadKeptCards(kMailCard + kPhoneCard, text, log);
  // The lines below index both cards, so a wrong count has to end the test here.
  ASSERT_EQ(cards.size(), 2u);
  // Properties are counted from BEGIN as 0: VERSION is 1, PRODID 2, N 3, FN 4, EMAIL 5, and the
  // grouped TEL 6.
  const CardProperty& tel = cards[0].properties[6];
  EXPECT_EQ(tel.group, "item1");
  EXPECT_EQ(tel.name, "TEL");
  EXPECT_EQ(tel.parameters, "");
  EXPECT_EQ(tel.value, "305-555-0112");
  const CardProperty& photo = cards[1].properties[8];
  // The parameters keep their leading semicolon, and are empty for a property without any, so
  // name, parameters, a colon and the value make the line again.
  EXPECT_EQ(photo.parameters, ";ENCODING=BASE64;JPEG");
  // The value is unfolded, the line break and the one blank after it gone, while bytes below keeps
  // the fold as it was read.
  EXPECT_EQ(photo.value, "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcG");
  EXPECT_EQ(photo.bytes, "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQ\r\n AAAQABAAD/2wBDAAgGBgcG\r\n");
  EXPECT_EQ(cards[1].record.Trimmed(Field::phone1), "3055550147");
  // phones holds, for each phone field, the index of the TEL that filled it. The home number takes
  // phone 1 though the mobile stands before it in the card.
  EXPECT_EQ(cards[1].phones[0], 5u);  // TEL;HOME;VOICE
  EXPECT_EQ(cards[1].phones[1], 4u);  // TEL;CELL, in the field left free
}

// With one field changed, only its property changes: in its place, with its group and its
// parameters but the value's encoding, and the components ORBECK does not carry.
TEST(KeptCard, WritesBackOnlyThePropertyOfAChangedField) {
  // Each pair in lines is the text looked for and what takes its place; an empty second string
  // means that the property is removed.
  struct Case {
    const char* name;
    const std::string& card;
    std::function<void(AddressRecord&)> change;
    std::vector<std::pair<std::string, std::string>> lines;  // each line replaced by another
  };
  // New text is written in plain UTF-8, so the encoding parameters go, as does VALUE=uri once the
  // phone is no longer a URI. Text too long for the record is taken from the card unless its own
  // field changed: a new city keeps the long street, but a new first name "Max" replaces the long
  // one. A property the card lacks goes in just before END.
  const Case cases[] = {
      {"a 2.1 address in quoted-printable", kPhoneCard,
       [](AddressRecord& r) { r.Store(Field::city, "Paris"); },
       {{"ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Stra=C3=9Fe 1;K=C3=B6ln;;50667;\r\n",
         "ADR;HOME:;;Stra\xC3\x9F" "e 1;Paris;;50667;\r\n"}}},
      {"a 2.1 note", kPhoneCard, [](AddressRecord& r) { r.Store(Field::comment2, "x"); },
       {{"NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:bitte a=\r\nnrufen\r\n",
         "NOTE:bitte anrufen\\nx\r\n"}}},
      {"the home phone", kMailCard, [](AddressRecord& r) { r.Store(Field::phone1, "3055550199"); },
       {{"TEL;type=HOME;type=VOICE:305-555-0114\r\n", "TEL;type=HOME;type=VOICE:(305)555-0199\r\n"}}},
      {"the phone in phone 2 cleared", kMailCard, [](AddressRecord& r) { r.Store(Field::phone2, ""); },
       {{"TEL;type=CELL;type=VOICE:305-555-0111\r\n", ""}}},
      {"a grouped address", kMailCard, [](AddressRecord& r) { r.Store(Field::state, "GA"); },
       {{"item2.ADR;type=WORK;type=pref:;;9 Harbor Way;Tampa;FL;33601;USA\r\n",
         "item2.ADR;type=WORK;type=pref:;;9 Harbor Way;Tampa;GA;33601;USA\r\n"}}},
      {"the names: N keeps its prefix, FN follows", kKhardCard,
       [](AddressRecord& r) { r.Store(Field::lastName, "Lee"); },
       {{"FN:Ana N\xC3\xBA\xC3\xB1" "ez\r\n", "FN:Ana Lee\r\n"},
        {"N:N\xC3\xBA\xC3\xB1" "ez;Ana;Q;Dr.;\r\n", "N:Lee;Ana;Q;Dr.;\r\n"}}},
      {"the category cleared", kKhardCard, [](AddressRecord& r) { r.Store(Field::category, ""); },
       {{"CATEGORIES:Family,Friends\r\n", ""}}},
      {"a tel: URI's phone", kKhardCard, [](AddressRecord& r) { r.Store(Field::phone1, "3055550100"); },
       {{"TEL;TYPE=home,pref;VALUE=uri:tel:305-555-0147\r\n", "TEL;TYPE=home,pref:(305)555-0100\r\n"}}},
      {"an address with an extended part and a country", kKhardCard,
       [](AddressRecord& r) { r.Store(Field::zipCode, "341020000"); },
       {{"ADR;TYPE=home:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\n",
         "ADR;TYPE=home:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102-0000;USA\r\n"}}},
      {"the street, its extended part with it", kKhardCard,
       [](AddressRecord& r) { r.Store(Field::address, "1 Main St"); },
       {{"ADR;TYPE=home:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\n",
         "ADR;TYPE=home:;;1 Main St;Naples;FL;34102;USA\r\n"}}},
      {"a street longer than the record's, the city changed", kLongCard,
       [](AddressRecord& r) { r.Store(Field::city, "Orlando"); },
       {{"ADR:;;12345 Extraordinarily Long Boulevard West;Miami;FL;33101;\r\n",
         "ADR:;;12345 Extraordinarily Long Boulevard West;Orlando;FL;33101;\r\n"}}},
      {"a given name longer than the record's, the last name changed", kLongCard,
       [](AddressRecord& r) { r.Store(Field::lastName, "Jones"); },
       {{"FN:Dr. Maximiliano-Alexander-Bartholomew Smith Jr.\r\n",
         "FN:Dr. Maximiliano-Alexander-Bartholomew Jones Jr.\r\n"},
        {"N:Smith;Maximiliano-Alexander-Bartholomew;;Dr.;Jr.\r\n",
         "N:Jones;Maximiliano-Alexander-Bartholomew;;Dr.;Jr.\r\n"}}},
      {"the given name changed: the record's", kLongCard,
       [](AddressRecord& r) { r.Store(Field::firstName, "Max"); },
       {{"FN:Dr. Maximiliano-Alexander-Bartholomew Smith Jr.\r\n", "FN:Dr. Max Smith Jr.\r\n"},
        {"N:Smith;Maximiliano-Alexander-Bartholomew;;Dr.;Jr.\r\n", "N:Smith;Max;;Dr.;Jr.\r\n"}}},
      {"a note the card lacks, in its line ends", kLineFeedCard,
       [](AddressRecord& r) { r.Store(Field::comment1, "hi"); }, {{"END:VCARD\n", "NOTE:hi\nEND:VCARD\n"}}},
      {"a work phone the card lacks", kLineFeedCard,
       [](AddressRecord& r) { r.Store(Field::phone2, "3055550102"); },
       {{"END:VCARD\n", "TEL;TYPE=WORK:(305)555-0102\nEND:VCARD\n"}}},
  };
  for (const Case& c : cases) {
    std::string expected = c.card;
    for (const auto& [from, to] : c.lines) {
      // The search takes the first match, so a from text must be long enough to be found at the
      // right place. A missing one ends the test, since replace would throw on npos.
      const auto at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << from;
      expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(WrittenBack(c.card, c.change), expected) << c.name;
  }
}

// A card in Windows-1252 is read in it, and its new text written in it: the card is never of
// two code sets. A character Windows-1252 lacks leaves the card unwritten.
TEST(KeptCard, ACardInWindows1252IsWrittenBackInIt) {
  // A lone \xfc before an "l" is not valid UTF-8, which rules that code set out. The literal is
  // split after \xdf because the "e" would otherwise be read as another hex digit.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xfcller;J\xfcrgen;;;\r\nFN:J\xfcrgen M\xfcller\r\n"
      "ADR:;;Hauptstra\xdf" "e 1;K\xf6ln;;50667;\r\nEND:VCARD\r\n";
  const ExchangeText text;
  ImportLog log;
  const std::vector<KeptCard> kept = ReadKeptCards(card, text, log);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].codeset, TextCodeset::windows1252);
  // The record holds code page 437 whatever the card's code set is, so ö goes from F6 to 94. Raw
  // may carry the field's padding, hence the first four bytes alone.
  EXPECT_EQ(kept[0].record.Raw(Field::city).substr(0, 4), "K\x94ln");  // code page 437's ö
  AddressRecord now = kept[0].record;
  now.Store(Field::city, "D\x81sseldorf");  // ü
  std::string out;
  ASSERT_TRUE(AppendKeptCard(out, kept[0], kept[0].record, now, text));
  std::string expected = card;
  // Four bytes are replaced because Windows-1252 takes one byte for each character.
  expected.replace(expected.find("K\xf6ln"), 4, "D\xfcsseldorf");
  EXPECT_EQ(out, expected);

  now.Store(Field::city, "\xe0lpha");  // code page 437's alpha, which Windows-1252 lacks
  // The string is filled beforehand to show that a failed call leaves the caller's text as it was,
  // with no half-written card at its end.
  out = "kept";
  EXPECT_FALSE(AppendKeptCard(out, kept[0], kept[0].record, now, text));
  EXPECT_EQ(out, "kept");
}

// Several record fields share one card field: the middle initial counts as names and the ZIP code
// as address, so a change to one marks the property as a whole. The deletion mark belongs to no
// property and gives an empty list.
TEST(ChangedCardFields, NamesTheFieldsOfEachChangedCardField) {
  AddressRecord old;
  // Blanks are what an empty field holds, so the fields not stored to are equal in both records.
  old.bytes.fill(' ');
  old.Store(Field::firstName, "Ann");
  struct Case {
    Field field;
    std::string text;
    std::vector<CardField> changed;
  } cases[] = {
      {Field::middleInitial, "Q", {CardField::names}},
      {Field::zipCode, "33101", {CardField::address}},
      {Field::phone2, "3055550100", {CardField::phone2}},
      {Field::comment2, "x", {CardField::comments}},
      {Field::deleteMark, "***", {}},
      {Field::firstName, std::string("Ann\0", 4), {}},  // a zero byte at the end shows as a blank
  };
  for (const Case& c : cases) {
    // Each case starts again from old, so its list shows the effect of one field alone.
    AddressRecord now = old;
    now.Store(c.field, c.text);
    EXPECT_EQ(ChangedCardFields(old, now), c.changed) << InfoOf(c.field).name;
  }
}

}  // namespace
}  // namespace orbeck
