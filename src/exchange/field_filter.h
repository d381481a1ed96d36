#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"

namespace orbeck {

// One filter of the list verb: the records one of whose fields holds the text. --field NAME=TEXT
// looks in one field (both phones for Phones), --any TEXT in each of the twelve.
class FieldFilter {
 public:
  // anyField: the filter of --any, whose phones are sought by digits only when the text is
  // digits and punctuation alone, as a zip is: "Apt 4" finds no phone that holds a 4.
  FieldFilter(std::vector<Field> fields, std::string text, bool anyField = false);

  // Whether one of the fields holds the text, as its CSV item writes it: letters in any case
  // (Unicode's case folding of both the text and the record's code page 437, so Ú finds ú and
  // ß finds SS); a phone sought by digits matches on its digits, whatever the punctuation, a
  // leading 1 or +1 of the text dropped; a zip sought by digits and punctuation alone on its
  // digits.
  bool Matches(const AddressRecord& record) const;

  const std::vector<Field>& fields() const { return fields_; }
  const std::string& text() const { return text_; }

 private:
  bool FieldMatches(const AddressRecord& record, Field field) const;

  std::vector<Field> fields_;
  std::string text_;          // UTF-8
  // text_ composed (NFC) and case-folded, then transliterated where code page 437 lacks a
  // character of it
  std::string folded_;
  // The text as an import stores it, folded, where that differs: "HAY" for "HAŸ"
  std::optional<std::string> storedFolded_;
  std::optional<std::string> phoneDigits_;  // the digits a phone is sought by; none: its text
  std::optional<std::string> zipDigits_;    // the digits a zip is sought by; none: its text
};

// The filter NAME=TEXT asks for, split at its first "=", NAME a column or field name as
// FieldOfColumnName takes it, or Phones (in any case, blanks and punctuation aside) for Home
// Phone and Work Phone; nothing when there is no "=" or NAME names no field.
std::optional<FieldFilter> FieldFilterOf(std::string_view nameAndText);

// The twelve exchanged fields, in the order of kFields: those list writes and --any looks in.
std::vector<Field> ExchangedFields();

// The filter of --any TEXT: the twelve exchanged fields.
FieldFilter AnyFieldFilter(std::string text);

// Unicode's full case folding of UTF-8 text after its canonical composition (NFC), as the
// filters compare it; an invalid byte becomes U+FFFD.
std::string FoldedUtf8(std::string_view text);

// The same of code page 437 text, each byte as its glyph (Cp437ToUnicode).
std::string FoldedCp437(std::string_view text);

}  // namespace orbeck
