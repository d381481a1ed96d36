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
};

// The card fields whose record fields differ between the two records, as a card holds them
// (trailing blanks, zero bytes and Ctrl-Z aside), in the order of kCardFields.
std::vector<CardField> ChangedCardFields(const AddressRecord& old, const AddressRecord& now);

// Appends the card with the properties of the replaced fields holding the record's values as
// VCardWriter writes them, every other property byte for byte. A replaced field's first
// property keeps its place, group and parameters (but ENCODING, CHARSET and VALUE: the value is
// written as 3.0 text in UTF-8), and of N and ADR the components ORBECK does not carry (N's
// prefix and suffix, ADR's country); its other properties go. A replaced field the card has no
// property of, and that holds a value, is added before the card's END as VCardWriter writes it;
// a replaced field that holds no value loses its property (but N and FN, always written). New
// lines end as the card's first line does.
void AppendKeptCard(std::string& out, const KeptCard& card, const AddressRecord& record,
                    std::span<const CardField> replaced, const ExchangeText& text);

}  // namespace orbeck
