#pragma once

// The writing of vCard 3.0 cards: a record's card (VCardWriter), and the values and lines of
// ORBECK's properties, which a kept card written back takes too.

#include <array>
#include <string>
#include <string_view>

#include "core/address_record.h"
#include "exchange/field_text.h"
#include "exchange/vcard_uid.h"

namespace orbeck {

// Writes records as vCard 3.0 cards in UTF-8 (CR LF line ends, lines folded at 75 bytes): N
// and FN from the names and middle initial, ADR (street, city, state, zip), TEL;TYPE=HOME
// phone 1 and TEL;TYPE=WORK phone 2, CATEGORIES, NOTE holding comment 1, a line break and
// comment 2. Empty fields are left out. Each card's UID is of vcard_uid.h's scheme.
class VCardWriter {
 public:
  explicit VCardWriter(const ExchangeText& text) : text_(text) {}
  // Appends the record's card; returns its UID, valid until the next call.
  std::string_view Append(std::string& out, const AddressRecord& record);

 private:
  const ExchangeText& text_;
  std::string body_;  // the card's lines after its UID
  std::string uid_;
  UidCounts written_;
};

// The UID of the record's card written first by a VCardWriter.
std::string VCardUidOf(const AddressRecord& record, const ExchangeText& text);

// A record's fields as a card holds them: each without its trailing blanks, zero bytes and
// Ctrl-Z (the padding trimmed with the record's own wide compares, and only a field that then
// ends in a zero byte or Ctrl-Z looked at again); the zip as ZipText gives it.
class CardFieldTexts {
 public:
  explicit CardFieldTexts(const AddressRecord& record);
  std::string_view operator[](Field field) const { return shown_[static_cast<std::size_t>(field)]; }
  bool Blank(Field field) const { return (*this)[field].empty(); }
  const std::string& zip() const { return zip_; }
  const AddressRecord& record() const { return record_; }
  // Whether the card holds an address: a street, city, state or zip.
  bool HasAddress() const;

 private:
  const AddressRecord& record_;
  std::array<std::string_view, kFields.size()> shown_;
  std::string zip_;
};

// The values of ORBECK's properties as VCardWriter writes them, escaped and in UTF-8. With a
// hash, each value the UID takes is added to it as a reader reads it back, and ended.
// N: "last;first;middle;;"; FN: first name, middle initial and a dot, last name, a blank
// between those there are; ADR: ";;street;city;state;zip;"; a TEL: the phone in FormatPhone
// form; NOTE: comment 1, a line break, comment 2 (the break and comment 2 when it holds text).
void AppendNameValue(std::string& out, const CardFieldTexts& fields, const ExchangeText& text,
                     ContentHash* hash = nullptr);
void AppendFormattedNameValue(std::string& out, const CardFieldTexts& fields,
                              const ExchangeText& text);
void AppendAddressValue(std::string& out, const CardFieldTexts& fields, const ExchangeText& text,
                        ContentHash* hash = nullptr);
void AppendPhoneValue(std::string& out, const CardFieldTexts& fields, Field phone,
                      const ExchangeText& text, ContentHash* hash = nullptr);
void AppendCategoriesValue(std::string& out, const CardFieldTexts& fields,
                           const ExchangeText& text, ContentHash* hash = nullptr);
void AppendNoteValue(std::string& out, const CardFieldTexts& fields, const ExchangeText& text,
                     ContentHash* hash = nullptr);

// Ends the content line that starts at out[start] and runs to the end of out: folds it where
// it is longer than 75 bytes (CR LF and a blank go in, never inside a UTF-8 sequence), then
// appends CR LF.
void EndContentLine(std::string& out, std::size_t start);

}  // namespace orbeck
