#include "exchange/vcard_format.h"
#include "exchange/vcard_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "exchange/import_report.h"
#include "platform/files/text_reader.h"
#include "exchange/reader_table.h"
#include "support/book_builder.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using namespace std::string_literals;

// A record whose fields take every path of the card's writer: full width, zero bytes and
// Ctrl-Z inside and at the end, blanks inside, a CR LF, the characters escaped, high code page
// 437 bytes alone and in runs, and a NOTE folded inside its UTF-8 sequences.
AddressRecord EveryPathRecord() {
  AddressRecord record;
  record.bytes.fill(' ');
  record.Store(Field::category, "Fam\x82ly, near; a\\b\0c\x1a"s);
  record.Store(Field::firstName, "Jos\x82 \x9a\x81\x84");
  record.Store(Field::lastName, "N\xA3\xA4" "ez\0\0"s);
  record.Store(Field::middleInitial, "Q");
  record.Store(Field::address, "1 Main\r\nSt");
  record.Store(Field::city, std::string(30, 'c'));
  record.Store(Field::state, "FL");
  record.Store(Field::zipCode, "331011234");
  record.Store(Field::phone1, "3055551234");
  record.Store(Field::phone2, "   555\0\x1a" "00"s);
  record.Store(Field::comment1, std::string(34, 'x') + "\x82");
  record.Store(Field::comment2, std::string(35, '\xB1'));
  return record;
}

// The card of each record, written one after the other by one writer, and their UIDs.
struct Cards {
  std::string text;
  std::vector<std::string> uids;
};

Cards CardsOfRecords(const std::vector<AddressRecord>& records) {
  const ExchangeText text;
  VCardWriter writer(text);
  Cards cards;
  for (const AddressRecord& record : records) {
    cards.uids.emplace_back(writer.Append(cards.text, record));
  }
  return cards;
}

// The UID is pinned too: a sync tool takes a card whose UID changes for a card deleted and a
// new one made.
TEST(VCardWriter, WritesEachFieldEscapedConvertedAndFolded) {
  const ExchangeText text;
  VCardWriter writer(text);
  std::string out = "before\r\n";
  EXPECT_EQ(writer.Append(out, EveryPathRecord()), "orbeck-40491fe30d18e6a8");
  EXPECT_EQ(out,
      "before\r\n"
      "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "UID:orbeck-40491fe30d18e6a8\r\n"
      "N:N\xC3\xBA\xC3\xB1" "ez;Jos\xC3\xA9 \xC3\x9C\xC3\xBC\xC3\xA4;Q;;\r\n"
      "FN:Jos\xC3\xA9 \xC3\x9C\xC3\xBC\xC3\xA4 Q. N\xC3\xBA\xC3\xB1" "ez\r\n"
      "ADR;TYPE=HOME:;;1 Main\\nSt;cccccccccccccccccccccccccccccc;FL;33101-1234;\r\n"
      "TEL;TYPE=HOME:(305)555-1234\r\n"
      "TEL;TYPE=WORK:(   )555-  00\r\n"
      "CATEGORIES:Fam\xC3\xA9ly\\, near\\; a\\\\b c\r\n"
      "NOTE:xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xC3\xA9\\n\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92"
      "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\r\n"
      " \xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92"
      "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92"
      "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92"
      "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92\r\n"
      " \xE2\x96\x92\r\n"
      "END:VCARD\r\n");
}

// A card's UID comes from what the card holds alone: the same wherever the record stands in the
// book and whatever stands beside it, another for any change to what the card holds, the same
// for bytes the card does not carry (blanks and zero bytes at a field's end, the deletion mark).
// Records that give the same card are told apart by their order among themselves.
TEST(VCardWriter, UidComesFromWhatTheCardHoldsAlone) {
  const AddressRecord ann = test::FilledPerson("Ann", "Lee", {{Field::phone1, "3055550100"}});
  const AddressRecord bo = test::FilledPerson("Bo", "Day");
  const Cards forward = CardsOfRecords({ann, bo});
  const Cards backward = CardsOfRecords({bo, ann});
  EXPECT_EQ(forward.uids[0], backward.uids[1]);
  EXPECT_EQ(forward.uids[1], backward.uids[0]);
  EXPECT_NE(forward.uids[0], forward.uids[1]);
  EXPECT_EQ(CardsOfRecords({ann}).uids[0], forward.uids[0]);
  for (const FieldInfo& info : kFields) {
    if (info.field == Field::deleteMark) continue;
    AddressRecord edited = ann;
    edited.Store(info.field, "1");
    EXPECT_NE(CardsOfRecords({edited}).uids[0], forward.uids[0]) << info.name;
  }
  AddressRecord padded = test::MakeRecord({{Field::firstName, "Ann\0"s}, {Field::lastName, "Lee"},
                                           {Field::phone1, "3055550100"}});
  padded.Store(Field::deleteMark, "***");
  EXPECT_EQ(CardsOfRecords({padded}).uids[0], forward.uids[0]);

  const Cards same = CardsOfRecords({ann, bo, ann, ann});
  EXPECT_EQ(same.uids[0], forward.uids[0]);
  EXPECT_EQ(same.uids[2], forward.uids[0] + "-2");
  EXPECT_EQ(same.uids[3], forward.uids[0] + "-3");
  for (const std::string& uid : same.uids) EXPECT_TRUE(IsVCardWriterUid(uid)) << uid;
}

// Across a book of thousands of different cards, each written twice (the second pass after all
// of the first), every card's second UID is its first with "-2", and no two first ones are alike.
TEST(VCardWriter, CountsTheCardsOfEachUidInALargeBook) {
  constexpr int kDifferent = 3000;
  std::vector<AddressRecord> records;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kDifferent; ++i) {
      records.push_back(test::FilledPerson("N" + std::to_string(i), "Lee"));
    }
  }
  const Cards cards = CardsOfRecords(records);
  ASSERT_EQ(cards.uids.size(), records.size());
  const std::set<std::string> first(cards.uids.begin(), cards.uids.begin() + kDifferent);
  EXPECT_EQ(first.size(), static_cast<std::size_t>(kDifferent));
  for (int i = 0; i < kDifferent; ++i) {
    ASSERT_EQ(cards.uids[kDifferent + i], cards.uids[i] + "-2") << i;
  }
}

TEST(IsVCardWriterUid, TakesOnlyTheWritersForm) {
  EXPECT_TRUE(IsVCardWriterUid("orbeck-0123456789abcdef"));
  EXPECT_TRUE(IsVCardWriterUid("orbeck-0123456789abcdef-12"));
  for (const char* uid : {"orbeck-0123456789ABCDEF", "orbeck-0123456789abcde",
                          "orbeck-0123456789abcdef0", "orbeck-0123456789abcdef-",
                          "orbeck-0123456789abcdef-x", "orbeck-7-0123456789abcdef",
                          "0123456789abcdef", "x-orbeck-0123456789abcdef", ""}) {
    EXPECT_FALSE(IsVCardWriterUid(uid)) << uid;
  }
}

// Hands each record the vCard reader gives of the file to each, with the reader; returns what
// the log told.
template <typename Each>
std::vector<std::string> EachCard(TextReader& file, Each each) {
  VCardRecordReader reader;
  ImportLog log;
  return test::ReadEach(reader, file, log, [&](const AddressRecord& record) { each(reader, record); });
}

// The records of the file's cards; messages, when given, takes what the log told.
std::vector<AddressRecord> RecordsOf(TextReader& file, std::vector<std::string>* messages = nullptr) {
  std::vector<AddressRecord> records;
  const std::vector<std::string> told =
      EachCard(file, [&](const VCardRecordReader&, const AddressRecord& record) { records.push_back(record); });
  if (messages != nullptr) *messages = told;
  return records;
}

// Whether the reader finds each card of the text one of ORBECK's, unchanged.
std::vector<bool> KeptUids(const std::string& cards) {
  TextReader file(cards);
  std::vector<bool> kept;
  EachCard(file, [&](const VCardRecordReader& reader, const AddressRecord&) {
    kept.push_back(reader.CardKeepsItsUid());
  });
  return kept;
}

// The text with the first from in it replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A card the writer wrote keeps its UID, however another program writes it again (lines in
// another order and folded elsewhere, types in lower case, properties the record lacks); any
// change to what it holds of the record, or to its UID, makes it another card.
TEST(VCardRecordReader, FindsTheCardsThatStillGiveTheirUid) {
  const AddressRecord annLee = test::FilledPerson("Ann", "Lee", {{Field::phone1, "3055550100"}});
  const Cards written =
      CardsOfRecords({EveryPathRecord(), annLee, EveryPathRecord(), test::FilledRecord({})});
  EXPECT_EQ(KeptUids(written.text), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(written.uids[2], written.uids[0] + "-2");
  const Cards alone = CardsOfRecords({annLee});
  const std::string& ann = alone.text;
  const std::string uid = "UID:" + alone.uids[0] + "\r\n";
  const std::string rewritten =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:x\r\nEMAIL:a@b.c\r\nFN:A. Lee\r\n"
      "tel;type=home,voice:(305)555-0100\r\nN:Lee;A\r\n nn;;Dr.;\r\n" + uid +
      "ADR;TYPE=WORK:PO 1;;;;;;US\r\nEND:VCARD\r\n";
  struct Case {
    const char* name;
    std::string card;
    bool kept;
  };
  const Case cases[] = {
      {"as written", ann, true},
      {"rewritten by another program", rewritten, true},
      {"a name changed", Replaced(ann, "N:Lee;Ann", "N:Lee;Anne"), false},
      {"the phone changed", Replaced(ann, "555-0100", "555-0101"), false},
      {"a phone added", Replaced(ann, "END:", "TEL;TYPE=CELL:1\r\nEND:"), false},
      {"a second home phone", Replaced(ann, "END:", "TEL;TYPE=HOME:1\r\nEND:"), false},
      {"the phone typed work", Replaced(ann, "TYPE=HOME:(", "TYPE=WORK:("), false},
      {"a note added", Replaced(ann, "END:", "NOTE:x\r\nEND:"), false},
      {"a city added", Replaced(ann, "END:", "ADR:;;;Miami;;;\r\nEND:"), false},
      {"no N", Replaced(ann, "N:Lee;Ann;;;\r\n", ""), false},
      {"no UID", Replaced(ann, uid, ""), false},
      {"another UID", Replaced(ann, uid, "UID:orbeck-0123456789abcdef\r\n"), false},
      {"a UID of another form", Replaced(ann, uid, "UID:" + alone.uids[0].substr(7) + "\r\n"), false},
      {"the UID of an identical card", Replaced(ann, uid, "UID:" + alone.uids[0] + "-9\r\n"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeptUids(c.card), std::vector<bool>{c.kept}) << c.name << ":\n" << c.card;
  }
}

TEST(VCardRecordReader, ConvertsOnlyTheCharactersAboveAsciiOfAUtf8File) {
  TextReader file(
      "BEGIN:VCARD\r\nN:N\xC3\xBA\xC3\xB1" "ez;Jos\xC3\xA9;;;\r\n"
      "NOTE:5 \xE2\x82\xAC each\\, \xC3\xBC\xC3\xA4 and!\\nok\r\nEND:VCARD\r\n");
  const std::vector<AddressRecord> records = RecordsOf(file);
  ASSERT_EQ(records.size(), 1u);
  const AddressRecord& record = records[0];
  EXPECT_EQ(file.codeset(), TextCodeset::utf8);
  EXPECT_EQ(record.Trimmed(Field::lastName), "N\xA3\xA4" "ez");
  EXPECT_EQ(record.Trimmed(Field::firstName), "Jos\x82");
  EXPECT_EQ(record.Trimmed(Field::comment1), "5 EUR each, \x81\x84 and!");
  EXPECT_EQ(record.Trimmed(Field::comment2), "ok");
}

// Components with and without escapes, and phone types as parameters, bare, quoted, in any case.
TEST(VCardRecordReader, SplitsComponentsAndFindsPhoneTypesInEveryForm) {
  TextReader file(
      "BEGIN:VCARD\r\nN:O\\;Neil\\\\x;Ann\\,Marie;Q\r\n"
      "ADR:;;1 Main St;Miami;FL;33101-1234;US\r\n"
      "TEL;type=\"voice;work\":1\r\nTEL;X-A=1;Home:2\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nN:Lee;Bo\r\nADR:;;A\\;B;C\\nD;E;0\r\n"
      "TEL;TYPE=cell,WORK;PREF=1:3\r\nTEL;TYPE=\"HOME\":4\r\nEND:VCARD\r\n");
  const std::vector<AddressRecord> records = RecordsOf(file);
  ASSERT_EQ(records.size(), 2u);
  const AddressRecord* record = &records[0];
  EXPECT_EQ(record->Trimmed(Field::lastName), "O;Neil\\x");
  EXPECT_EQ(record->Trimmed(Field::firstName), "Ann,Marie");
  EXPECT_EQ(record->Trimmed(Field::middleInitial), "Q");
  EXPECT_EQ(record->Trimmed(Field::address), "1 Main St");
  EXPECT_EQ(record->Trimmed(Field::zipCode), "331011234");
  EXPECT_EQ(record->Trimmed(Field::phone1), "         2");
  EXPECT_EQ(record->Trimmed(Field::phone2), "         1");
  record = &records[1];
  EXPECT_EQ(record->Trimmed(Field::address), "A;B");
  EXPECT_EQ(record->Trimmed(Field::city), "C D");  // a line break is one blank
  EXPECT_EQ(record->Trimmed(Field::state), "E");
  EXPECT_EQ(record->Trimmed(Field::phone1), "         4");
  EXPECT_EQ(record->Trimmed(Field::phone2), "         3");
}

// A tel: URI's number goes to the phone field with its extension written after it, as a user
// would type it; the phone field's rules then take the text as they take any other.
TEST(VCardPhoneText, IsATelUrisNumberWithItsExtension) {
  struct Case {
    const char* value;
    const char* text;
  } cases[] = {
      {"tel:+1-418-656-9254;ext=102", "+1-418-656-9254 x102"},
      {"TEL:+1-305-555-0100;EXT=7;isub=1", "+1-305-555-0100 x7"},
      {"tel:305-555-0147;phone-context=example.com", "305-555-0147"},
      {"tel:+49-170-1234567", "+49-170-1234567"},
      {"tel:+1-418-656-9254 x102", "+1-418-656-9254 x102"},
      {"305 555 0147 ext. 102", "305 555 0147 ext. 102"},
      {"(305)555-0147", "(305)555-0147"},
      {"tel:", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VCardPhoneText(c.value), c.text) << c.value;
}

// The phone fields of one card's TEL lines, and how many phones found no phone field (each
// then kept in a comment field).
// What a card that gives no name to its record is reported by.
const std::string kNoName =
    "line 1: a record with no name, organisation or e-mail address to name it by";

struct PhoneCase {
  const char* lines;
  const char* phone1;
  const char* phone2;
  long withoutField;
};

TEST(VCardRecordReader, PutsVoiceNumbersFirstAndThePreferredFirst) {
  const PhoneCase cases[] = {
      // The preferred home number, however PREF is written.
      {"TEL;TYPE=home:1\r\nTEL;TYPE=home;TYPE=pref:2\r\n", "2", "1", 0},
      {"TEL;TYPE=home;PREF=2:1\r\nTEL;TYPE=home;PREF=1:2\r\nTEL;TYPE=home:3\r\n", "2", "1", 1},
      {"TEL;WORK:1\r\nTEL;PREF;WORK:2\r\n", "1", "2", 0},
      // A voice number before a fax or pager number, whatever comes first.
      {"TEL;HOME;FAX:1\r\nTEL;HOME:2\r\n", "2", "1", 0},
      {"TEL;PAGER:1\r\nTEL;TYPE=\"fax,work\":2\r\nTEL;CELL:3\r\nTEL;WORK;VOICE:4\r\n", "3", "4", 2},
      {"TEL;TYPE=fax,voice,home:1\r\nTEL;TYPE=home:2\r\n", "1", "2", 0},
      // A group's label types its phone, the group's name in any case.
      {"item1.TEL:1\r\nitem1.X-ABLabel:_$!<HomeFAX>!$_\r\nitem2.TEL:2\r\nITEM2.X-ABLABEL:Home\r\n",
       "2", "1", 0},
      {"item1.TEL;TYPE=home:1\r\nitem2.X-ABLabel:Work\r\nTEL:2\r\n", "1", "2", 0},
  };
  for (const PhoneCase& c : cases) {
    TextReader file("BEGIN:VCARD\r\n"s + c.lines + "END:VCARD\r\n");
    std::vector<std::string> messages;
    const std::vector<AddressRecord> records = RecordsOf(file, &messages);
    ASSERT_EQ(records.size(), 1u) << c.lines;
    EXPECT_EQ(DigitsOf(records[0].Raw(Field::phone1)), c.phone1) << c.lines;
    EXPECT_EQ(DigitsOf(records[0].Raw(Field::phone2)), c.phone2) << c.lines;
    // The cards give no name, and are reported so.
    std::vector<std::string> expected = {kNoName};
    if (c.withoutField == 1) {
      expected.push_back("line 1: a phone with no free field kept in a comment field");
    } else if (c.withoutField > 1) {
      expected.push_back("line 1: a phone with no free field kept in a comment field (" +
                         std::to_string(c.withoutField) + " times)");
    }
    EXPECT_EQ(messages, expected) << c.lines;
  }
}

TEST(VCardRecordReader, TakesTheHomeAddressThenAnUntypedOneThenTheWorkOne) {
  struct Case {
    const char* lines;
    const char* street;
    std::size_t leftOut;  // addresses reported
  } cases[] = {
      {"ADR;TYPE=work:;;W;;;;\r\nADR;TYPE=home:;;H;;;;\r\n", "H", 1},
      {"ADR;TYPE=work:;;W;;;;\r\nADR:;;U;;;;\r\n", "U", 1},
      {"ADR;TYPE=home:;;H1;;;;\r\nADR;TYPE=home;PREF=1:;;H2;;;;\r\n", "H2", 1},
      {"item1.ADR:;;W;;;;\r\nitem1.X-ABLabel:_$!<Work>!$_\r\nitem2.ADR:;;U;;;;\r\n", "U", 1},
      // An empty address is no address.
      {"ADR;TYPE=home:;;;;;;\r\nADR;TYPE=work:;;W;;;;\r\n", "W", 0},
  };
  for (const Case& c : cases) {
    TextReader file("BEGIN:VCARD\r\n"s + c.lines + "END:VCARD\r\n");
    std::vector<std::string> messages;
    const std::vector<AddressRecord> records = RecordsOf(file, &messages);
    ASSERT_EQ(records.size(), 1u) << c.lines;
    EXPECT_EQ(records[0].Trimmed(Field::address), c.street) << c.lines;
    std::vector<std::string> expected = {kNoName};  // the cards give no name
    if (c.leftOut > 0) expected.push_back("line 1: a second address left out");
    EXPECT_EQ(messages, expected) << c.lines;
  }
}

// The names, phones and address a card gives, where the N, FN, TEL and ADR lines alone decide.
TEST(VCardRecordReader, TakesTheNamesPhonesAndAddressACardGives) {
  const std::string begin = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  const std::string end = "END:VCARD\r\n";
  const test::ReadCase cases[] = {
      {"FN without N: first, initial and last", begin + "FN:Ann Q. Lee\r\n" + end,
       {{"|Ann|Lee|Q||||||||"}, {}}},
      {"FN written last name first", begin + "FN:Lee\\, Ann\r\n" + end,
       {{"|Ann|Lee|||||||||"}, {}}},
      {"N without family and given names: FN, with N's initial",
       begin + "N:;;Q;;\r\nFN:Ann Lee\r\n" + end, {{"|Ann|Lee|Q||||||||"}, {}}},
      {"a word alone is the last name", begin + "N:;;;;\r\nFN:Cher\r\n" + end,
       {{"||Cher|||||||||"}, {}}},
      {"a pager after a mobile", begin + "TEL;TYPE=PAGER:555-0101\r\nTEL;TYPE=CELL:555-0102\r\n" + end,
       {{"||||||||   5550102|   5550101||"}, {"line 1: a record with no name, organisation or e-mail address to name it by"}}},
      {"the extensions of a work and an untyped phone",
       begin + "TEL;TYPE=WORK:555-0101 x7\r\nTEL:555-0102 x8\r\n" + end,
       {{"||||||||   5550102|   5550101|Phone 1 ext. 8|Phone 2 ext. 7"},
        {"line 1: a record with no name, organisation or e-mail address to name it by", "line 1: a phone's extension kept in a comment field (2 times)"}}},
      {"a home address of a country alone holds no value",
       begin + "ADR;TYPE=HOME:;;;;;;USA\r\nADR;TYPE=WORK:;;9 Harbor Way;Tampa;;;\r\n" + end,
       {{"||||9 Harbor Way|Tampa||||||"}, {"line 1: a record with no name, organisation or e-mail address to name it by", "line 1: values left out: ADR country"}}},
      {"no field takes an address's country",
       begin + "N:Lee;Ann;;;\r\nADR:;;1 Main;Miami;FL;33101;USA\r\nADR:;;2 Main;Tampa;FL;;\r\n" + end,
       {{"|Ann|Lee||1 Main|Miami|FL|33101||||"},
        {"line 1: values left out: ADR country", "line 1: a second address left out"}}},
      {"three addresses", begin + "ADR:;;A;;;;\r\nADR:;;B;;;;\r\nADR:;;C;;;;\r\n" + end,
       {{"||||A|||||||"}, {"line 1: a record with no name, organisation or e-mail address to name it by", "line 1: a second address left out (2 times)"}}},
      {"line breaks after a note's first line", begin + "NOTE:a\\n\\nb\\nc\r\n" + end,
       {{"||||||||||a|b c"}, {"line 1: a record with no name, organisation or e-mail address to name it by"}}},
  };
  for (const test::ReadCase& c : cases) EXPECT_EQ(test::ReadVCards(c.contents), c.read) << c.name;
}

// A soft line break joins the next line whole, its leading blank and all, and may end a
// folded line; a fold after it is unfolded as any other. Control characters a quoted-printable
// value encodes are blanks, a line break it encodes a blank too but in a NOTE, where the first
// ends comment 1.
TEST(VCardRecordReader, JoinsSoftLineBreaksAndBlanksEncodedControlCharacters) {
  TextReader file(
      "BEGIN:VCARD\r\nN;QUOTED-PRINTABLE:Lee=\r\n Day;A=\r\nnn\r\n"
      "CATEGORIES;ENCODING=quoted-printable:F\r\n am=\r\nily=07x=\r\n\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:a=0Db=0D=0Ac=0A=0Ad=3D=3=\r\nG\r\nEND:VCARD\r\n");
  std::vector<std::string> messages;
  const std::vector<AddressRecord> records = RecordsOf(file, &messages);
  ASSERT_EQ(records.size(), 1u);
  const AddressRecord& record = records[0];
  EXPECT_EQ(record.Trimmed(Field::lastName), "Lee Day");
  EXPECT_EQ(record.Trimmed(Field::firstName), "Ann");
  EXPECT_EQ(record.Trimmed(Field::category), "Family x");
  EXPECT_EQ(record.Trimmed(Field::comment1), "a");
  EXPECT_EQ(record.Trimmed(Field::comment2), "b c  d==3G");
  EXPECT_EQ(messages, std::vector<std::string>{});
}

// Every record read from the file, and the line of the file the reader stands on after each.
std::vector<std::string> CardsOf(TextReader& file) {
  std::vector<std::string> cards;
  EachCard(file, [&](const VCardRecordReader&, const AddressRecord& record) {
    cards.push_back(std::string(record.bytes.begin(), record.bytes.end()) + "@" +
                    std::to_string(file.line()));
  });
  return cards;
}

class VCardFile : public test::InTempDir {};

// The cards are the same wherever a 64 KB chunk of the file ends: inside a folded line, between
// a line and the one folded after it, between a CR and its LF, at a soft line break; with LF and
// CR alone for line ends.
TEST_F(VCardFile, CardsAreTheSameWhereverAChunkEnds) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nTEL;TYPE=HOME:(305)555-1234\r\n"
      "NOTE:first \r\n part\r\n\tand more\\nsecond\nADR:;;1 Main St;Miami;FL;33101-1234;\r"
      "CATEGORIES;QUOTED-PRINTABLE:Fam=\r\nily=20a=\r\n b\r\nEND:VCARD\r\n";
  std::string cards;
  for (int i = 0; i < 2000; ++i) cards += card;
  const std::vector<std::string> expected = [&] {
    TextReader whole(card);
    return CardsOf(whole);
  }();
  ASSERT_EQ(expected.size(), 1u);
  for (const char* field : {"Lee", "Ann", "first partand more", "second", "Miami", "331011234", "Family a b"}) {
    EXPECT_NE(expected[0].find(field), std::string::npos) << field;
  }
  for (std::size_t shift = 0; shift < card.size(); shift += 3) {
    SCOPED_TRACE("first line of " + std::to_string(shift) + " characters");
    const std::string text = "X-PAD:" + std::string(shift, 'p') + "\r\n" + cards;
    WriteFile("BOOK.VCF", text);
    TextReader file = TextReader::Open("BOOK.VCF");
    TextReader whole(text);
    const std::vector<std::string> read = CardsOf(file);
    ASSERT_EQ(read, CardsOf(whole));
    ASSERT_EQ(read.size(), 2000u);
    for (const std::string& got : read) ASSERT_EQ(got.substr(0, 256), expected[0].substr(0, 256));
  }
}

}  // namespace
}  // namespace orbeck
