#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"
#include "exchange/contact.h"
#include "exchange/field_text.h"
#include "platform/text/codeset.h"

namespace orbeck {

class ImportLog;
class TextReader;

// Writes records as vCard 3.0 cards in UTF-8 (CR LF line ends, lines folded at 75 bytes): N
// and FN from the names and middle initial, ADR (street, city, state, zip), TEL;TYPE=HOME
// phone 1 and TEL;TYPE=WORK phone 2, CATEGORIES, NOTE holding comment 1, a line break and
// comment 2. Empty fields are left out.
//
// A card's UID comes from what the card holds of its record alone, so that a sync tool knows
// the card again however the book is sorted and whatever is removed from it: "orbeck-" and 16
// hex digits of a hash of the values of N, ADR, the two TELs, CATEGORIES and NOTE. Records
// that give the same card are told apart by their order among themselves: the second card of
// a hash written by this writer has "-2" after it, the third "-3".
class VCardWriter {
 public:
  explicit VCardWriter(const ExchangeText& text) : text_(text) {}
  // Appends the record's card; returns its UID, valid until the next call.
  std::string_view Append(std::string& out, const AddressRecord& record);

 private:
  // The count of cards written of a hash, 0 for a new one, to be raised by the caller.
  int& WrittenOf(std::uint64_t hash);

  const ExchangeText& text_;
  std::string body_;  // the card's lines after its UID
  std::string uid_;
  // The cards written of each hash, in a table of open addressing (a slot of count 0 is free,
  // the hash's low bits its first slot, the next slot tried after a taken one), at most half
  // full: a book's worth of hashes in one block, without an allocation for each.
  struct Written {
    std::uint64_t hash = 0;
    int count = 0;
  };
  std::vector<Written> written_;
  std::size_t hashesWritten_ = 0;
};

// Whether uid is of the form VCardWriter gives its cards.
bool IsVCardWriterUid(std::string_view uid);

// The UID of the record's card written first by a VCardWriter.
std::string VCardUidOf(const AddressRecord& record, const ExchangeText& text);

// The phone text of a TEL value: a tel: URI's number with its ext parameter after it as
// " x102" ("tel:+1-418-656-9254;ext=102" is "+1-418-656-9254 x102"), its other parameters
// left out; any other value as it stands.
std::string VCardPhoneText(std::string_view value);

// Reads the cards of a vCard file (2.1, 3.0 or 4.0, as phones, mail programs and address books
// write them), one record per card, taking back what VCardWriter writes: N (or, without it, FN
// split at its last blank), an ADR, TEL, CATEGORIES and NOTE. Other properties are ignored.
// - Values may be QUOTED-PRINTABLE (ENCODING=QUOTED-PRINTABLE or 2.1's bare parameter), soft
//   line breaks joined, in their CHARSET (UTF-8 and whatever else iconv knows); other values
//   are in the file's code set.
// - Parameters are read in every form: TYPE=HOME,VOICE, TYPE=home;TYPE=pref, 2.1's bare
//   HOME;VOICE, PREF=1; a group's X-ABLabel ("item1.X-ABLabel:Work Fax") types its item1.TEL
//   and item1.ADR.
// - Phones: a voice number typed HOME into phone 1, one typed WORK into phone 2, the preferred
//   (then the first) of each; the rest into the phone fields left free, voice numbers before
//   fax and pager numbers, the preferred first. A phone with no free field is reported.
// - Address: a HOME ADR before an untyped one, before a WORK one; then the preferred, then the
//   first. Its street is followed by the extended address and the post office box where they
//   fit in the field, which are reported where they do not; every other address is reported.
// - A line break inside a value (an escaped \n, or one a quoted-printable value encodes) is
//   one blank in the record, but the first of a NOTE, which ends comment 1; any other control
//   character a quoted-printable value encodes is a blank too.
// Values are cut to their field's width and the cut reported. A file holding nothing but blank
// lines holds no card and imports none; a file with text but no card is refused.
class VCardRecordReader {
 public:
  // Reads the next card; false at the end of the file or when the import must stop (log says
  // why: a card the file ends inside, a file without a card).
  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log);

  // Whether the card Next read last is one of ORBECK's as VCardWriter wrote it: its UID is of
  // VCardWriter's form, and what the card holds of a record still gives that UID.
  // Found when asked: a file's import never asks, a folder's does.
  bool CardKeepsItsUid() const;
  // The UID of the card Next read last, empty when it had none.
  std::string_view CardUid() const { return card_.uid; }

  // What the TYPE parameters (or a group's label) say of a phone or an address.
  struct Types {
    static constexpr int kNoPreference = Contact::kNoPreference;
    bool home = false;
    bool work = false;
    bool fax = false;
    bool pager = false;
    bool cell = false;
    bool voice = false;
    int preference = kNoPreference;  // PREF=n; TYPE=pref and 2.1's PREF are 1
    // A voice number: typed VOICE, or neither FAX nor PAGER (2.1's TEL is VOICE by default).
    bool IsVoice() const { return voice || !(fax || pager); }
  };

 private:
  // Reads the next card, its properties into card_ in code page 437: false at the end of the
  // file or when the import must stop.
  bool ReadCard(TextReader& file, const ExchangeText& text, ImportLog& log);
  // Finds uidPhones_ from card_, before ReadContact adds the types its labels give its phones.
  void FindUidPhones();
  // card_ as a contact, into contact_.
  void ReadContact();
  // A value of the file, its escapes resolved, in code page 437: a quoted-printable one decoded
  // and converted from its CHARSET, any other from the file's code set.
  void ToRecordText(std::string& value, bool quotedPrintable, std::string_view charset,
                    TextCodeset fileCodeset, const ExchangeText& text, ImportLog& log);

  // The next logical line, folded lines and a quoted-printable value's soft line breaks
  // joined, and the line of the file it starts on. The line is valid until the next read from
  // file.
  bool NextLine(TextReader& file, std::string_view& line, long& lineNumber);

  // What a card holds of the record, its strings reused from one card to the next: a card
  // then needs no allocation.
  struct Components {  // of a structured value (N, ADR), split at each unescaped ';'
    void Assign(std::string_view value);
    std::string_view operator[](std::size_t i) const;  // empty past the last
    std::vector<std::string> parts;  // the first count of them
    std::size_t count = 0;
  };
  struct Phone {
    std::string value;  // the phone text handed to the phone field
    std::string group;  // "ITEM1" of item1.TEL, upper case
    Types types;
    std::string label;  // what a comment field keeping it names it
  };
  struct Address {
    Components parts;   // box, extended, street, city, region, code …
    std::string group;
    Types types;
  };
  struct Label {  // an X-ABLabel
    std::string group;
    std::string text;
  };
  struct Card {
    void Clear();
    bool hasName = false;
    Components name;                   // N: family, given, additional …
    std::string formattedName;         // FN
    std::vector<Address> addresses;    // ADR: the first addressCount of them
    std::size_t addressCount = 0;
    std::vector<Phone> phones;         // TEL: the first phoneCount of them
    std::size_t phoneCount = 0;
    std::vector<Label> labels;
    std::string categories;
    std::string note;
    std::string uid;
    long line = 0;
  };
  // The converter from a CHARSET to code page 437, made when first asked for; null when iconv
  // knows no such code set.
  const CodesetConverter* ConverterFrom(std::string_view charset);
  struct CharsetConverter {
    std::string charset;  // as the file names it
    std::optional<CodesetConverter> converter;
  };

  // The line after a card, read before the card is handed back, as the import has always read
  // one line ahead: where the file stands between cards stays as it was.
  std::string_view pending_;
  long pendingLine_ = 0;
  bool havePending_ = false;
  bool sawCard_ = false;
  // The card's HOME and WORK phone as VCardWriter writes them (none when it has no such phone),
  // or nothing when the card holds what VCardWriter never writes.
  struct UidPhones {
    const Phone* home = nullptr;
    const Phone* work = nullptr;
  };
  std::optional<UidPhones> uidPhones_;
  const ExchangeText* text_ = nullptr;  // of the card Next read last
  bool sawText_ = false;  // a line that is not blank
  std::string joined_;  // a line and the lines folded after it
  std::string name_;   // of the line being read
  Card card_;
  std::string value_;  // a value converted to code page 437
  std::vector<CharsetConverter> converters_;
  Contact contact_;  // drawn from card_
};

}  // namespace orbeck
