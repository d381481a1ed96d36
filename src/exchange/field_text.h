#pragma once

#include <string>
#include <string_view>

#include "core/address_record.h"
#include "platform/codeset.h"
#include "platform/text_reader.h"

namespace orbeck {

// Field text between a record's code page 437 bytes and an exchange file's text: the UTF-8
// that CSV and vCard files are written in, and the codeset an imported file was found in.
// Text of bytes below 128 is the same in both and passes unconverted. A character code page
// 437 lacks is transliterated (é is 0x82, ß 0xE1, € becomes "EUR").
class ExchangeText {
 public:
  ExchangeText();
  std::string ToUtf8(std::string_view cp437) const;
  // The same, in place.
  void ToUtf8(std::string& cp437) const;
  // An item of a file whose text is in fileCodeset, in code page 437: the item itself when it
  // needs no conversion, else converted, kept in converted. Inline: a code page 437 file, the
  // most common, passes every item unlooked at.
  std::string_view FromFile(std::string_view item, TextCodeset fileCodeset,
                            std::string& converted) const {
    return fileCodeset == TextCodeset::utf8 ? FromUtf8(item, converted) : item;
  }

 private:
  std::string_view FromUtf8(std::string_view item, std::string& converted) const;

  CodesetConverter toUtf8_;
  CodesetConverter fromUtf8_;
};

// Zero bytes, which the screen shows as blanks, and Ctrl-Z, which ends a text file for its
// reader, as blanks; the rest of the field unchanged.
std::string ShownText(std::string_view field);

// Appends the field's ShownText with its trailing blanks removed.
void AppendShownTrimmed(std::string& out, std::string_view field);

// A zip text as stored: "12345-6789" as its nine digits, any other text as it stands.
std::string ZipFromText(std::string_view text);

// A stored zip as exchanged: nine digits as "12345-6789", any other text with its trailing
// blanks removed.
std::string ZipText(std::string_view zip);

// Stores code page 437 text of a CSV or vCard file into the field: a phone as PhoneFromText
// takes it, a zip as ZipFromText, any other text cut to the field's width. False when text
// beyond its trailing blanks was cut.
bool StoreFieldText(AddressRecord& record, Field field, std::string_view text);
// The same into a field that is still blank: a text field's text is only copied.
bool StoreFieldTextInBlank(AddressRecord& record, Field field, std::string_view text);

}  // namespace orbeck
