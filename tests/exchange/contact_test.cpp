/*
 * Checks where a contact's names, phones, addresses and notes end up in an address record, and
 * what is reported along the way. Most tests pass CSV or vCard text through the test readers,
 * which return the records and report lines together as one ReadOut, compared whole with the
 * expected one. SplitFullName is called directly on single names. The last test fills a Contact by
 * hand and calls StoreContact itself, because the positions it returns do not show in a ReadOut.
 * The tests share no state, so a case can be added or changed without touching the others.
 */
#include "exchange/contact.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "exchange/import_report.h"
#include "exchange/reader_table.h"

namespace orbeck {
namespace {

// The one rule that stores a contact, met from both formats: each row says one thing about a
// person as a CSV row and as a card, and both give the same record and report.
TEST(StoreContact, StoresWhatEitherFormatSaysByOneRule) {
  struct Case {
    const char* name;
    std::string csv;
    // Must be a std::string: the loop below joins it to a string literal with +, which two plain
    // character pointers would not allow.
    std::string card;  // the lines between BEGIN:VCARD and END:VCARD
    // One expected value for both formats: first the records, then the report lines. A case whose
    // formats differ in either cannot be written here and belongs in one of the tests for a single
    // format.
    test::ReadOut read;
  };
  // A record reads as twelve fields between bars: category, first name, last name, middle initial,
  // street, city, two more, phone 1, phone 2 and two comments. Phones are ten characters wide, so
  // 555-0104 stands behind three blanks. In 1-800-FLOWERS the leading 1 goes and FLOWERS becomes
  // 3569377, giving 8003569377. Records hold code page 437 bytes (\xa1 is í) while reports are
  // UTF-8. A literal is broken after such a byte because a hex escape takes in every hex digit
  // after it: "\xa1a" would be one escape, not í and a.
  const Case cases[] = {
      {"a whole name: first, initial and last", "Name\nAnn Q. Lee\n", "FN:Ann Q. Lee\r\n",
       {{"|Ann|Lee|Q||||||||"}, {}}},
      {"a whole name written last name first", "Name\n\"Lee, Ann\"\n", "FN:Lee\\, Ann\r\n",
       {{"|Ann|Lee|||||||||"}, {}}},
      {"the given and family names before the whole name", "First Name,Last Name,Name\nBo,Day,X Y\n",
       "N:Day;Bo;;;\r\nFN:X Y\r\n", {{"|Bo|Day|||||||||"}, {}}},
      {"home and work phones, a mobile into comments, a pager last",
       "Pager,Mobile,Work Phone,Home Phone\n555-0101,555-0102,555-0103,555-0104\n",
       "TEL;TYPE=PAGER:555-0101\r\nTEL;TYPE=CELL:555-0102\r\nTEL;TYPE=WORK:555-0103\r\n"
       "TEL;TYPE=HOME:555-0104\r\n",
       {{"||||||||   5550104|   5550103|Mobile: 555-0102|Pager: 555-0101"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a phone with no free field kept in a comment field (2 times)"}}},
      {"a mobile and a fax into the free fields, voice first", "Fax,Mobile\n555-0101,555-0102\n",
       "TEL;TYPE=FAX:555-0101\r\nTEL;TYPE=CELL:555-0102\r\n",
       {{"||||||||   5550102|   5550101||"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
      {"extensions kept in the order of the phone fields", "Work Phone,Home Phone\n555-0101 x7,555-0102 x8\n",
       "TEL;TYPE=WORK:555-0101 x7\r\nTEL;TYPE=HOME:555-0102 x8\r\n",
       {{"||||||||   5550102|   5550101|Phone 1 ext. 8|Phone 2 ext. 7"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a phone's extension kept in a comment field (2 times)"}}},
      {"the home address before the work one, its lines joined",
       "Business Street,Home Street,Home Street 2,Home City\n9 Harbor Way,1 Main St,Apt 4,Miami\n",
       "ADR;TYPE=WORK:;;9 Harbor Way;;;;\r\nADR;TYPE=HOME:;Apt 4;1 Main St;Miami;;;\r\n",
       {{"||||1 Main St Apt 4|Miami||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a second address left out"}}},
      {"a street line with no room beside the street",
       "Home Street,Home Street 2\n1420 Seagrape Drive North,Apartment 4\n",
       "ADR;TYPE=HOME:;Apartment 4;1420 Seagrape Drive North;;;;\r\n",
       {{"||||1420 Seagrape Drive North|||||||"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: an extended address or post office box left out: no room beside the street"}}},
      {"a note: its first line, then the rest", "Notes\n\"first\n\nsecond\nthird\"\n",
       "NOTE:first\\n\\nsecond\\nthird\r\n", {{"||||||||||first|second third"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
      {"a line break inside a value is a blank", "City,Category\n\"Fort\nMyers\",Work\n",
       "ADR:;;;Fort\\nMyers;;;\r\nCATEGORIES:Work\r\n", {{"Work|||||Fort Myers||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
      // A phone field holds only a number the file gave.
      {"a number in scientific form to a comment, a vanity number by the keypad",
       "Name,Home Phone,Work Phone\nAnn Lee,3.06E+09,1-800-FLOWERS\n",
       "FN:Ann Lee\r\nTEL;TYPE=HOME:3.06E+09\r\nTEL;TYPE=WORK:1-800-FLOWERS\r\n",
       {{"|Ann|Lee|||||||8003569377|Phone 1: 3.06E+09|"},
        {"line 2: a phone number in scientific form kept in a comment field",
         "line 2: a phone number's letters taken as the keypad's digits"}}},
      // A record is named by what the contact gives: its organisation, else its e-mail.
      {"an organisation alone names the record in Last Name", "Company,Home Phone\nJoe's Pizza,555-0101\n",
       "ORG:Joe's Pizza\r\nTEL;TYPE=HOME:555-0101\r\n", {{"||Joe's Pizza||||||   5550101|||"}, {}}},
      {"an e-mail address alone: its name part", "E-mail Address\nana.cruz@example.com\n",
       "EMAIL;TYPE=INTERNET:ana.cruz@example.com\r\n", {{"||ana.cruz|||||||||"}, {}}},
      // The whole name's titles and particles.
      {"titles left out of a whole name, particles kept with the last",
       "Name\nDr. Ana Mar\u00eda de la Cruz Jr.\n", "FN:Dr. Ana Mar\u00eda de la Cruz Jr.\r\n",
       {{"|Ana Mar\xa1" "a|de la Cruz|||||||||"}, {"line 2: titles left out of names: Dr., Jr. (2 times)"}}},
      {"titles after a comma, an initial before the particles",
       "Full Name\n\"Prof. Jan P. van der Berg, PhD\"\n", "FN:Prof. Jan P. van der Berg\\, PhD\r\n",
       {{"|Jan|van der Berg|P||||||||"}, {"line 2: titles left out of names: Prof., PhD (2 times)"}}},
      // Names in scripts code page 437 lacks, as ICU transliterates them.
      {"Cyrillic names", "Last Name,First Name\n\u041f\u0435\u0442\u0440\u043e\u0432\u0430,\u0410\u043d\u043d\u0430\n",
       "N:\u041f\u0435\u0442\u0440\u043e\u0432\u0430;\u0410\u043d\u043d\u0430;;;\r\n",
       {{"|Anna|Petrova|||||||||"},
        {"line 2: text transliterated to Latin letters: Petrova (\u041f\u0435\u0442\u0440\u043e\u0432\u0430), "
         "Anna (\u0410\u043d\u043d\u0430) (2 times)"}}},
      {"a Greek name: the letters code page 437 lacks made plain, those it has kept",
       "Name\n\u0394\u03b7\u03bc\u03ae\u03c4\u03c1\u03b7\u03c2 \u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2\n",
       "FN:\u0394\u03b7\u03bc\u03ae\u03c4\u03c1\u03b7\u03c2 \u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2\r\n",
       {{"|Demetres|Papad\xa2" "poulos|||||||||"},
        {"line 2: text transliterated to Latin letters: Demetres Papad\u00f3poulos (\u0394\u03b7\u03bc\u03ae\u03c4\u03c1\u03b7\u03c2..."}}},
      {"a Chinese name", "Name\n\u738b\u5c0f\u660e\n", "FN:\u738b\u5c0f\u660e\r\n",
       {{"|w\xa0ng xiao|m\xa1ng|||||||||"},
        {"line 2: text transliterated to Latin letters: w\u00e1ng xiao m\u00edng (\u738b\u5c0f\u660e)"}}},
  };
  // The checks are EXPECT, not ASSERT, so a failing case still lets the other format and the later
  // cases run; the name and format in the message tell which one failed.
  for (const Case& c : cases) {
    // A card's report names the line it starts on, a row's its own: the card starts a line
    // before, to stand where the row does.
    test::ReadOut fromCard = test::ReadVCards("\r\nBEGIN:VCARD\r\n" + c.card + "END:VCARD\r\n");
    EXPECT_EQ(test::ReadCsv(c.csv), c.read) << c.name << " (CSV)";
    EXPECT_EQ(fromCard, c.read) << c.name << " (vCard)";
  }
}

// What a card alone says of a name: that it is a company's, N's titles and its components past
// five, and the properties no field takes, each reported by its name.
TEST(StoreContact, NamesARecordByWhatACardGives) {
  const std::string begin = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  const std::string end = "END:VCARD\r\n";
  // The count in "ORG, EMAIL, URL and 2 more (6 times)" is of values, the names of distinct
  // properties. Two EMAILs, URL, BDAY, ORG and TITLE make six values under five names, of which
  // three are written out and two counted. X-EMPTY has no value and adds nothing, and TEL is
  // stored. In the company's card the parts of ORG are joined with a comma into the last name, and
  // the person goes unsplit into the first name.
  const test::ReadCase cases[] = {
      {"a company's card: the organisation, the person beside it",
       begin + "N:Rossi;Gia;;;\r\nFN:Gia Rossi\r\nORG:Joe's Pizza;Delivery\r\n"
               "X-ABShowAs:COMPANY\r\n" + end,
       {{"|Gia Rossi|Joe's Pizza, Delivery|||||||||"}, {}}},
      {"KIND:org without ORG: the whole name, not split",
       begin + "KIND:org\r\nFN:Lee & Day Movers\r\n" + end,
       {{"||Lee & Day Movers|||||||||"}, {}}},
      {"the organisation before the e-mail address, which is reported",
       begin + "EMAIL:bo@example.com\r\nORG:Acme\r\n" + end,
       {{"||Acme|||||||||"}, {"line 1: values left out: EMAIL"}}},
      {"an e-mail URI's name part", begin + "EMAIL:mailto:bo.day@example.com\r\n" + end,
       {{"||bo.day|||||||||"}, {}}},
      {"N's titles reported, its components past five joined to the family name",
       begin + "N:Garc\u00eda;Ana;;Dra.,Ms.;PhD;L\u00f3pez;\r\n" + end,
       {{"|Ana|Garc\xa1" "a L\xa2" "pez|||||||||"},
        {"line 1: titles left out of names: Dra., Ms., PhD (3 times)"}}},
      {"the properties no field takes, by name; those of the file itself not",
       begin + "PRODID:-//Example//EN\r\nREV:2024-01-01T00:00:00Z\r\nN:Lee;Ann;;;\r\n"
               "EMAIL:ann@example.com\r\nitem1.URL:https://example.com\r\nBDAY:1990-01-01\r\n"
               "ORG:Acme\r\nTITLE:Chef\r\nEMAIL:a2@example.com\r\nX-EMPTY:\r\n"
               "TEL;TYPE=HOME:555-0101\r\n" + end,
       {{"|Ann|Lee||||||   5550101|||"},
        {"line 1: values left out: ORG, EMAIL, URL and 2 more (6 times)"}}},
      {"nothing to name the record by", begin + "URL:https://example.com\r\n" + end,
       {{"|||||||||||"},
        {"line 1: a record with no name, organisation or e-mail address to name it by",
         "line 1: values left out: URL"}}},
  };
  for (const test::ReadCase& c : cases) EXPECT_EQ(test::ReadVCards(c.contents), c.read) << c.name;
}

// A CSV row's organisation and e-mail columns name a record that has no name, and are reported
// by their column's name where they do not.
TEST(StoreContact, NamesARecordByWhatARowGives) {
  const test::ReadCase cases[] = {
      {"a name first, the others reported",
       "Name,Company,E-mail Address\nAnn Lee,Acme,ann@example.com\n",
       {{"|Ann|Lee|||||||||"}, {"line 2: values left out: Company, E-mail Address (2 times)"}}},
      {"the organisation before the e-mail address", "Primary Email,Organization\nbo@example.com,Acme\n",
       {{"||Acme|||||||||"}, {"line 2: values left out: Primary Email"}}},
      {"a second e-mail column is a column of no field",
       "Email,Email\nbo@example.com,b2@example.com\n",
       {{"||bo|||||||||"}, {"line 1: columns ignored: Email", "line 2: values left out: Email"}}},
  };
  for (const test::ReadCase& c : cases) EXPECT_EQ(test::ReadCsv(c.contents), c.read) << c.name;
}

// The one rule for a whole name, of every format.
TEST(SplitFullName, TakesTitlesOutAndKeepsParticlesWithTheLastName) {
  // The input name doubles as the label of a failure. Particles join the last name only when they
  // stand directly before it: "al" does in "Ahmed bin Rashid al Maktoum", while "bin" is followed
  // by Rashid and stays with the first name.
  struct Case {
    const char* name;
    const char* first;
    const char* middle;
    const char* last;
    // Order counts, as the vectors are compared element by element. Titles beside the first name
    // come before those beside the last, whatever the order in the text: "Smith Jr., Mrs. Ann"
    // gives Mrs., then Jr.
    std::vector<std::string> titles;
  } cases[] = {
      {"Dr. Ana Maria de la Cruz Jr.", "Ana Maria", "", "de la Cruz", {"Dr.", "Jr."}},
      {"Mr John Q Smith III", "John", "Q", "Smith", {"Mr", "III"}},
      {"John Smith, Jr.", "John", "", "Smith", {"Jr."}},
      {"Smith, John, Jr., PhD", "John", "", "Smith", {"Jr.", "PhD"}},
      {"Smith Jr., Mrs. Ann", "Ann", "", "Smith", {"Mrs.", "Jr."}},
      {"de la Cruz, Ana", "Ana", "", "de la Cruz", {}},
      {"Ludwig Van Beethoven", "Ludwig", "", "Van Beethoven", {}},
      {"Ahmed bin Rashid al Maktoum", "Ahmed bin Rashid", "", "al Maktoum", {}},
      // The first word stays the first name, a title alone stays a name.
      {"Van Morrison", "Van", "", "Morrison", {}},
      {"Dr. Who", "", "", "Who", {"Dr."}},
      {"Dr.", "", "", "Dr.", {}},
      {"Ivan Iv", "Ivan", "", "Iv", {}},
      {"Cher", "", "", "Cher", {}},
      {"Lee,", "", "", "Lee", {}},
  };
  for (const Case& c : cases) {
    const FullName split = SplitFullName(c.name);
    EXPECT_EQ(split.first, c.first) << c.name;
    EXPECT_EQ(split.middle, c.middle) << c.name;
    EXPECT_EQ(split.last, c.last) << c.name;
    EXPECT_EQ(split.titles, c.titles) << c.name;
  }
}

// What StoreContact tells of where the contact went: the address and phones it stored.
TEST(StoreContact, TellsWhichAddressAndPhonesItStored) {
  // The contact is built in an order that is not the order of preference, work before home and fax
  // before voice, so that taking the first entry of each list would fail the checks below.
  Contact contact;
  // Each address is filled in before the next is added, so no reference is used after a later
  // AddAddress.
  Contact::Address& work = contact.AddAddress();
  work.place = Contact::Place::work;
  work.street = {"9 Harbor Way"};
  contact.AddAddress().street = {" "};  // no value: no address
  Contact::Address& home = contact.AddAddress();
  home.place = Contact::Place::home;
  home.city = "Miami";
  for (auto [text, place, kind] :
       {std::tuple{"555-0101", Contact::Place::unplaced, Contact::PhoneKind::fax},
        std::tuple{"555-0102", Contact::Place::work, Contact::PhoneKind::voice},
        std::tuple{"555-0103", Contact::Place::unplaced, Contact::PhoneKind::voice}}) {
    // Phones get the positions 0 for the fax, 1 for the work number and 2 for the unplaced voice
    // number; the checks on stored.phones rest on this order.
    Contact::Phone& phone = contact.phones.emplace_back();
    phone.text = text;
    phone.place = place;
    phone.kind = kind;
  }
  // StoreContact writes the fields into this record and returns positions within the contact, so
  // both are checked: the positions say which entries were chosen, the fields that their values
  // arrived.
  AddressRecord record;
  ImportLog log;
  const StoredContact stored = StoreContact(record, contact, log);
  // Positions count from 0 over all the addresses added, the blank one included: work is 0, the
  // blank 1 and home 2. Numbering only the addresses with a value would give 1 here.
  EXPECT_EQ(stored.address, 2u);
  EXPECT_EQ(stored.phones[0], 2u);  // the voice number, before the fax
  // The work number belongs in phone 2, which leaves phone 1 to the unplaced voice number although
  // that was added later.
  EXPECT_EQ(stored.phones[1], 1u);
  // Miami was given only by the home address, so the record agrees with position 2.
  EXPECT_EQ(record.Trimmed(Field::city), "Miami");
  // With both phone fields taken, the fax goes to the first comment. The contact gives it no
  // label, so the text begins with plain "Phone", where a CSV column would lend its own name, as
  // in "Mobile: 555-0102".
  EXPECT_EQ(record.Trimmed(Field::comment1), "Phone: 555-0101");
}

}  // namespace
}  // namespace orbeck
