#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/address_record.h"

namespace orbeck {

// One filter of the list verb, --field NAME=TEXT: the records whose field holds the text.
struct FieldFilter {
  Field field;
  std::string text;  // code page 437

  // Whether the field holds the text, as its CSV item writes it: letters in any case (code page
  // 437's both cases of a letter alike); a phone sought by digits matches on its digits,
  // whatever the punctuation, a leading 1 or +1 of the text dropped; a zip sought by digits and
  // punctuation alone on its digits.
  bool Matches(const AddressRecord& record) const;
};

// The filter NAME=TEXT asks for, split at its first "=", NAME a column or field name as
// FieldOfColumnName takes it; nothing when there is no "=" or NAME names no field. The text is
// taken as it stands, but for UTF-8 text holding characters code page 437 lacks, which is
// transliterated as an import transliterates it (Cp437Transliterator).
std::optional<FieldFilter> FieldFilterOf(std::string_view nameAndText);

}  // namespace orbeck
