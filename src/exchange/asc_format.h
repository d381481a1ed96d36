#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/address_record.h"

namespace orbeck {

// Which fields an ASCII exchange file carries: all twelve, or nine (no category, no
// comments). The deletion mark is never carried.
enum class ExchangeForm { twelveFields, nineFields };

// The form an exportAllFields value asks for: "YES" or "NO" once surrounding blanks are
// removed and a to z upper-cased; nothing for any other value.
std::optional<ExchangeForm> ExchangeFormOf(std::string_view exportAllFields);

// Whether the form carries the field; the fields it carries stand in the order of kFields.
// Inline: asked for every field of every record exchanged.
inline bool Carries(ExchangeForm form, Field field) {
  if (field == Field::deleteMark) return false;
  if (form == ExchangeForm::twelveFields) return true;
  return field != Field::category && field != Field::comment1 && field != Field::comment2;
}

constexpr bool IsPhone(Field field) { return field == Field::phone1 || field == Field::phone2; }

// A line of a record whose fields need no quotes doubled, no quotes added and no conversion is
// built by copying each field this many bytes from its start, whatever its width, and leaving
// behind what lies past its trimmed end: a copy of one fixed size. The last field is the
// widest, so every copy stays inside the record.
inline constexpr std::size_t kWidestField = 35;
constexpr bool EveryFieldCanBeReadAtTheWidestWidth() {
  for (const FieldInfo& info : kFields) {
    if (static_cast<std::size_t>(info.offset) + kWidestField > kRecordSize) return false;
  }
  return true;
}
static_assert(EveryFieldCanBeReadAtTheWidestWidth());

// More than such a line takes in an .ASC or CSV file: every field at its full width (a phone as
// its 13 characters, a zip as 10), quotes, commas and the line end, and the widest field's copy
// past the last one.
inline constexpr std::size_t kPlainLineRoom = 2 * kRecordSize;

// Calls visit(index) for each field but the deletion mark, in order, with index a
// std::integral_constant holding the field's place in kFields, while visit returns true; true
// when every visit did. The code of visit is made once for each field, so the field's place and
// width are constants in it: trims unroll, and no branch waits on the field table.
template <typename Visit>
bool ForEachExchangedField(Visit&& visit) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (visit(std::integral_constant<std::size_t, I + 1>{}) && ...);
  }(std::make_index_sequence<kFields.size() - 1>{});
}

// Whether match(byte) holds for a byte of text. Every byte is looked at, no early exit, and the
// results gathered in a byte, so the compiler takes many bytes a step: it runs over whole
// records on every export.
template <typename Match>
bool HoldsAnyByte(std::string_view text, Match match) {
  unsigned char found = 0;
  for (char c : text) found |= static_cast<unsigned char>(match(static_cast<unsigned char>(c)));
  return found != 0;
}

// Zero bytes and Ctrl-Z (26), which the screen shows as blanks.
inline bool ShownAsBlank(char c) { return c == '\0' || c == '\x1a'; }

// The field without the blanks, zero bytes and Ctrl-Z (26) at its end: what the screen shows
// as blanks. Most of a field is blank padding, and every exported field is trimmed.
std::string_view WithoutShownTrailingBlanks(std::string_view field);

// Appends the record's line: each carried field in double quotes, separated by commas, ended
// by CR LF. Zero bytes are written as blanks (what the screen shows), text and zip fields lose
// their trailing blanks, phones are written in FormatPhone form, and a double quote inside a
// field is doubled.
void AppendExchangeLine(std::string& out, const AddressRecord& record, ExchangeForm form);

// Stores one item read from an exchange file into the field: padded or cut to its width, a
// phone as PhoneFromText gives it.
void StoreExchangeItem(AddressRecord& record, Field field, std::string_view item);

// Copies text into a field that is still blank, as every field is when a reader starts a record,
// cut to the field's width: Store without writing the padding again. Inline: it runs for every
// item imported.
inline void CopyIntoBlankField(AddressRecord& record, Field field, std::string_view text) {
  if (text.empty()) return;  // an empty view may have no data to copy from
  const FieldInfo& info = InfoOf(field);
  std::memcpy(record.bytes.data() + info.offset, text.data(),
              std::min(text.size(), static_cast<std::size_t>(info.width)));
}

// The ten stored characters of a phone text. The program's own form "(ddd)ddd-dddd" (any
// characters between the punctuation, so "(   )555-0100" too) is taken apart by position.
// Any other text keeps its digits: of more than ten the last ten (a leading country code 1
// goes), fewer than ten fill the number from the right and leave the area code blank.
std::string PhoneFromText(std::string_view text);

// The digits 0 to 9 of text, in order.
std::string DigitsOf(std::string_view text);

}  // namespace orbeck
