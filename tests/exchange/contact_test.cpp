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
    std::string card;  // the lines between BEGIN:VCARD and END:VCARD
    test::ReadOut read;
  };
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
  };
  for (const Case& c : cases) {
    // A card's report names the line it starts on, a row's its own: the card starts a line
    // before, to stand where the row does.
    test::ReadOut fromCard = test::ReadVCards("\r\nBEGIN:VCARD\r\n" + c.card + "END:VCARD\r\n");
    EXPECT_EQ(test::ReadCsv(c.csv), c.read) << c.name << " (CSV)";
    EXPECT_EQ(fromCard, c.read) << c.name << " (vCard)";
  }
}

// What StoreContact tells of where the contact went: the address and phones it stored.
TEST(StoreContact, TellsWhichAddressAndPhonesItStored) {
  Contact contact;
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
    Contact::Phone& phone = contact.phones.emplace_back();
    phone.text = text;
    phone.place = place;
    phone.kind = kind;
  }
  AddressRecord record;
  ImportLog log;
  const StoredContact stored = StoreContact(record, contact, log);
  EXPECT_EQ(stored.address, 2u);
  EXPECT_EQ(stored.phones[0], 2u);  // the voice number, before the fax
  EXPECT_EQ(stored.phones[1], 1u);
  EXPECT_EQ(record.Trimmed(Field::city), "Miami");
  EXPECT_EQ(record.Trimmed(Field::comment1), "Phone: 555-0101");
}

}  // namespace
}  // namespace orbeck
