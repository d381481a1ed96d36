#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/address_record.h"
#include "exchange/cp437_transliterator.h"
#include "platform/text/codeset.h"
#include "platform/files/text_reader.h"

namespace orbeck {

class ImportLog;

// The rules of a field's text in an exchange file, the same for every format: what the screen
// shows as blanks, how a phone and a zip are written and read back, how an item is stored into
// its field, and the code set of a field's text.

constexpr bool IsPhone(Field field) { return field == Field::phone1 || field == Field::phone2; }

// Zero bytes and Ctrl-Z (26), which the screen shows as blanks.
inline bool ShownAsBlank(char c) { return c == '\0' || c == '\x1a'; }

// Whether text holds nothing but blanks and tabs: an item or value that says nothing.
inline bool IsBlankText(std::string_view text) {
  // A plain loop: most texts end the look at their first character, which find_first_not_of
  // looks up in its set by a call, and std::all_of after setting up a loop of four steps.
  for (char c : text) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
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

// The field without the blanks, zero bytes and Ctrl-Z (26) at its end: what the screen shows
// as blanks. Most of a field is blank padding, and every exported field is trimmed.
std::string_view WithoutShownTrailingBlanks(std::string_view field);

// Zero bytes, which the screen shows as blanks, and Ctrl-Z, which ends a text file for its
// reader, as blanks; the rest of the field unchanged.
std::string ShownText(std::string_view field);

// Appends the field's ShownText with its trailing blanks removed.
void AppendShownTrimmed(std::string& out, std::string_view field);

// The ten stored characters of a phone text. The program's own form "(ddd)ddd-dddd" (any
// characters between the punctuation, so "(   )555-0100" too) is taken apart by position.
// Any other text keeps its digits: of more than ten the last ten (a leading country code 1
// goes), fewer than ten fill the number from the right and leave the area code blank.
std::string PhoneFromText(std::string_view text);

// The digits 0 to 9 of text, in order.
std::string DigitsOf(std::string_view text);

// A zip text as stored: "12345-6789" as its nine digits, any other text as it stands.
std::string ZipFromText(std::string_view text);

// A stored zip as exchanged: nine digits as "12345-6789", any other text with its trailing
// blanks removed.
std::string ZipText(std::string_view zip);

// Stores one item read from an .ASC file into the field: padded or cut to its width, a phone
// as PhoneFromText gives it.
void StoreExchangeItem(AddressRecord& record, Field field, std::string_view item);

// Stores code page 437 text of a CSV or vCard file into the field: a phone as PhoneFromText
// takes it, a zip as ZipFromText, any other text cut to the field's width. Text beyond its
// trailing blanks that was cut is noted on log with the line.
void StoreFieldText(AddressRecord& record, Field field, std::string_view text, ImportLog& log,
                    long line);

// A phone text taken apart: the number and the digits of an extension written after it
// ("x102", "ext. 102", "extension 102", "#102", ";ext=102" of a tel: URI), or none.
struct PhoneParts {
  std::string_view number;
  std::string_view extension;
};
PhoneParts SplitPhoneExtension(std::string_view text);

// What a phone's or an address's label says it is, from the words it holds in any case ("Work
// Fax", "_$!<HomeFAX>!$_", "Business", "pager"): one reading for Google Contacts' group labels
// and vCard's X-ABLabel alike.
struct LabelWords {
  bool home = false;
  bool work = false;  // "work" or "business"
  bool fax = false;
  bool pager = false;
};
LabelWords WordsOfLabel(std::string_view label);

// Whether a phone number (without its extension) has more digits than the ten of a phone field
// hold once a leading 1 or +1 is dropped, or a '+' before a country code other than 1.
bool IsInternationalPhone(std::string_view number);

// Whether text is a number in scientific form ("3.06E+09", "3,06E+09", "1E10"), as a
// spreadsheet writes a long number: its digits are not the number's.
bool IsScientificNumber(std::string_view text);

// A vanity number with its letters as the digits of a phone's keypad ("1-800-FLOWERS" is
// "1-800-3569377"), of a to z in any case; nothing when no letter follows the number's first
// digit (the letters of "tel:" or "Mobile 555-0101" are no part of it).
std::optional<std::string> KeypadNumber(std::string_view number);

// The one way every import stores a phone's text (code page 437), after the record's other
// fields, so that it knows which comment fields are empty. slot is the phone field it goes to,
// or none when both are taken. The program's own form "(ddd)ddd-dddd" and any number the
// ten digits hold (a leading 1 or +1 dropped, seven digits leaving the area code blank) are
// stored as PhoneFromText takes them. A phone field is never given another number:
// - with an extension, the number is stored and the extension kept in the first empty comment
//   field ("Phone 1 ext. 102");
// - a vanity number ("1-800-FLOWERS") is stored as KeypadNumber reads it, when that makes a
//   whole number: seven digits or ten, after a leading 1;
// - an international number, a number in scientific form ("3.06E+09"), a number with letters
//   after its digits that make no whole number ("555-0101 home"), or any phone with no slot,
//   leaves the phone field blank, its whole text in the first empty comment field ("Phone 2:
//   +49 170 1234567"; with no slot the label names it: "Mobile Phone: 305-555-0199").
// Each is noted on log with the line; one that finds no empty comment field is noted as left
// out. A text of blanks, or one without digits ("n/a"), leaves the phone field blank.
void StorePhoneText(AddressRecord& record, std::optional<Field> slot, std::string_view text,
                    std::string_view label, ImportLog& log, long line);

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

// Whether a character is one of the letters and signs code page 437 has above 127: not one of
// its line, block and shading characters (bytes B0 to DF), nor a character below 128.
bool IsCp437TextCharacter(char32_t code);

// Field text between a record's code page 437 bytes and an exchange file's text: the UTF-8
// that CSV and vCard files are written in, and the codeset an imported file was found in
// (UTF-8, Windows-1252 or code page 437). Text of bytes below 128 is the same in all and passes
// unconverted. A text holding a character code page 437 lacks is transliterated by
// Cp437Transliterator ("Анна" is "Anna"), made on the first such text, and what is left that
// code page 437 lacks by the conversion (€ becomes "EUR"); é is 0x82 and ß 0xE1 as ever. In a
// UTF-8 file, a byte that begins no UTF-8 character is taken as Windows-1252.
class ExchangeText {
 public:
  ExchangeText();
  ~ExchangeText();
  std::string ToUtf8(std::string_view cp437) const;
  // The same, in place.
  void ToUtf8(std::string& cp437) const;
  // The conversion ToUtf8 makes.
  const Cp437ToCodeset& Utf8() const { return toUtf8_; }
  // An item of a file whose text is in fileCodeset, in code page 437: the item itself when it
  // needs no conversion, else converted, kept in converted. A transliterated item is noted on
  // log with the line, as it became and as written: "Anna (Анна)". Inline: a code page 437 file, the most
  // common, passes every item unlooked at.
  std::string_view FromFile(std::string_view item, TextCodeset fileCodeset, std::string& converted,
                            ImportLog& log, long line) const {
    return PassesUnconverted(item, fileCodeset) ? item
                                                : FromOther(item, fileCodeset, converted, log, line);
  }
  // Whether FromFile hands the item back as it is: an item of a code page 437 file, or of bytes
  // below 128.
  static bool PassesUnconverted(std::string_view item, TextCodeset fileCodeset) {
    return fileCodeset == TextCodeset::cp437 || IsAscii(item);
  }
  // Text of a UTF-8 or Windows-1252 file in UTF-8, as FromFile reads it: a Windows-1252 text
  // converted, each byte of a UTF-8 text that begins no UTF-8 character taken as Windows-1252.
  std::string FileTextInUtf8(std::string_view text, TextCodeset fileCodeset) const;

 private:
  std::string_view FromOther(std::string_view item, TextCodeset fileCodeset,
                             std::string& converted, ImportLog& log, long line) const;
  // UTF-8 text in code page 437, transliterated where it must be.
  std::string FromUtf8(std::string_view utf8, ImportLog& log, long line) const;

  Cp437ToCodeset toUtf8_;
  CodesetConverter fromUtf8_;
  CodesetConverter windows1252ToUtf8_;
  mutable std::unique_ptr<Cp437Transliterator> transliterator_;  // made when first needed
};

}  // namespace orbeck
