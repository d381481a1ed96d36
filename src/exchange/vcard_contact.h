#pragma once

// A card's values as the vCard reader reads them (what a card holds of a record: N, FN, ORG,
// EMAIL, KIND, X-ABShowAs, ADR, TEL, X-ABLabel, CATEGORIES, NOTE, UID, and the names of the
// other properties), and the Contact drawn from them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/contact.h"
#include "exchange/vcard_syntax.h"

namespace orbeck {

// The phone text of a TEL value: a tel: URI's number with its ext parameter after it as
// " x102" ("tel:+1-418-656-9254;ext=102" is "+1-418-656-9254 x102"), its other parameters
// left out; any other value as it stands.
std::string VCardPhoneText(std::string_view value);

// What a card holds of a record, in code page 437, its strings reused from one card to the
// next: a card then needs no allocation.
struct CardValues {
  struct Phone {
    std::string value;  // the phone text handed to the phone field
    std::string group;  // "ITEM1" of item1.TEL, upper case
    VCardTypes types;
    std::size_t property = 0;  // its place among the card's properties
  };
  struct Address {
    StructuredValue parts;  // box, extended, street, city, region, code …
    std::string group;
    VCardTypes types;
    std::size_t property = 0;
  };
  struct Label {  // an X-ABLabel
    std::string group;
    std::string text;
  };
  void Clear();
  bool hasName = false;
  StructuredValue name;              // N: family, given, additional …
  std::string family;                // N's family name, with the components past N's five
  std::string formattedName;         // FN
  std::string organisation;          // ORG's components, joined by ", "
  std::string email;                 // the first EMAIL
  bool company = false;              // KIND:org, X-ABShowAs:COMPANY
  std::vector<Address> addresses;    // ADR: the first addressCount of them
  std::size_t addressCount = 0;
  std::vector<Phone> phones;         // TEL: the first phoneCount of them
  std::size_t phoneCount = 0;
  std::vector<Label> labels;
  std::string categories;
  std::string note;
  std::string uid;
  struct Other {  // a property no field takes
    std::string name;  // "URL", in upper case
    std::string value;  // as the line writes it
  };
  std::vector<Other> others;         // the first otherCount of them
  std::size_t otherCount = 0;
  long line = 0;
  void AddOther(std::string_view property, std::string_view value);
};

// The card as a contact, its texts views into the card: N's components past its five (a second
// family name, "N:García;Ana;;;;López") join its family name, as a user reads them; a group's
// X-ABLabel first adds its
// types to the group's phones and addresses ("item1.X-ABLabel:Work Fax" types item1.TEL), and
// names a phone kept in a comment field. An address's street lines are its street, extended
// address and post office box, each without its leading blanks; its country ("USA" of
// "ADR:;;1 Main;Miami;FL;33101;USA") is among the values no field takes, as "ADR country"; its
// source, and a phone's, is its place among the card's properties.
void ReadContact(CardValues& card, Contact& contact);

}  // namespace orbeck
