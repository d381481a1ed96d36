#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/address_record.h"

namespace orbeck {

// A record has no room for an identity in its 256 bytes, so a sync tells a record edited since
// the last sync apart from one removed and one added by what it held then. These are the rules.

// The text of each field of a record as its card carries it: zero bytes and Ctrl-Z as blanks,
// a line break a blank, a CR left out, trailing blanks removed. Two records whose texts agree
// give the same card, whatever the bytes of their padding.
using CardTexts = std::array<std::string, kFields.size()>;
CardTexts CardTextsOf(const AddressRecord& record);

// Whether the field is one a card carries (every field but the deletion mark).
constexpr bool IsCardField(Field field) { return field != Field::deleteMark; }

// Whether the texts agree in every field a card carries.
bool SameCardContent(const CardTexts& a, const CardTexts& b);

// One key of a record's card content, for finding records of the same content in a table.
std::string CardContentKey(const CardTexts& texts);

struct RecordPair {
  std::size_t before;  // index into before
  std::size_t after;   // index into after
};

// Pairs records as they were (before, in their order in the book then) with records as they
// are (after, in book order), none of which has the content of one it could pair with (those
// are paired first, by their content, wherever they moved). A record after is paired with the
// one before that has the same first and last name (letter case aside); failing that, with
// one that has the same first or last name and more fields that agree (the same text, not
// blank) than fields that differ. Between candidates, the one with the most agreeing fields
// wins, then the earlier in book order, after first. A record with no name pairs with none.
// Each record is in one pair at most; the unpaired ones before are the records removed, the
// unpaired ones after the records added.
std::vector<RecordPair> PairChangedRecords(std::span<const CardTexts> before,
                                           std::span<const CardTexts> after);

}  // namespace orbeck
