#pragma once

// A card kept whole as it was read, and written back with only ORBECK's properties replaced,
// every other property (EMAIL, PHOTO, X- properties, UID, PRODID, REV …) byte for byte.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/address_record.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class ExchangeText;

// One content line of a card as the file holds it.
struct CardProperty {
  std::string group;       // "item1", as written; empty without one
  std::string name;        // upper case
  std::string parameters;  // ";TYPE=home,voice", as written
  std::string value;       // as written, folding undone: escapes and encodings unresolved
  std::string bytes;       // the line's bytes in the file, its folded lines and line ends included
};

// ORBECK's fields as a card carries them, each in properties of its own: the names in N and
// FN, the address in one ADR, each phone in one TEL, the category in CATEGORIES, the comments in
// NOTE.
enum class CardField { names, address, phone1, phone2, category, comments };
inline constexpr std::array<CardField, 6> kCardFields = {
    CardField::names,  CardField::address,  CardField::phone1,
    CardField::phone2, CardField::category, CardField::comments};

// A card as read: every property in order, BEGIN and END included (and those of a card inside
// it), the record the card gave, and the properties its address and phones came from.
struct KeptCard {
  std::vector<CardProperty> properties;
  AddressRecord record;
  std::optional<std::size_t> address;                // the ADR the record's address came from
  std::array<std::optional<std::size_t>, 2> phones;  // the TELs of phone 1 and phone 2
  // The code set of the card's text: UTF-8 or Windows-1252 (code page 437 for a card of ASCII
  // alone, which is written as UTF-8).
  TextCodeset codeset = TextCodeset::utf8;
};

// The card fields whose record fields differ between the two records, as a card holds them
// (trailing blanks, zero bytes and Ctrl-Z aside), in the order of kCardFields.
std::vector<CardField> ChangedCardFields(const AddressRecord& old, const AddressRecord& now);

// Appends the card with the properties of the card fields that differ between was (the record
// the card's values gave) and record holding the record's values as VCardWriter writes them,
// every other property byte for byte. A replaced field's first property keeps its place, group
// and parameters (but ENCODING, CHARSET and VALUE: the value is written as 3.0 text); its other
// properties go. Of N and ADR only the components whose record fields differ are written
// (N's family, given and additional names; ADR's street, city, region and postal code, the
// street with the extended address and post office box it was read with), the others kept as
// the card has them (a prefix, a suffix, the country, a longer text than the record holds); FN
// gets each changed name in place of the old one it holds, or else the record's names. A value
// in ENCODING or CHARSET keeps none of its components. A replaced field the card has no
// property of, and that holds a value, is added before the card's END as VCardWriter writes
// it; a replaced field that holds no value loses its property (but N and FN, always written).
// New text is written in the card's code set, new lines end as the card's first line does.
// Returns false, out as it was, when the card's code set (Windows-1252) lacks a character of
// a value to be written.
bool AppendKeptCard(std::string& out, const KeptCard& card, const AddressRecord& was,
                    const AddressRecord& record, const ExchangeText& text);

}  // namespace orbeck
