#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/address_record.h"
#include "exchange/field_text.h"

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
  const ExchangeText& text_;
  std::string body_;  // the card's lines after its UID
  std::string uid_;
  std::unordered_map<std::uint64_t, int> written_;  // the cards written of each hash
};

// Whether uid is of the form VCardWriter gives its cards.
bool IsVCardWriterUid(std::string_view uid);

// The UID of the record's card written first by a VCardWriter.
std::string VCardUidOf(const AddressRecord& record, const ExchangeText& text);

// Reads the cards of a vCard file (2.1, 3.0 or 4.0), one record per card, taking back what
// VCardWriter writes: N (or, without it, FN split at its last blank), the first ADR, TEL (a
// HOME one into phone 1 and a WORK one into phone 2, any other into a phone field left free),
// CATEGORIES and NOTE. Other properties are ignored. Values are cut to their field's width
// and the cut reported.
class VCardRecordReader {
 public:
  // Reads the next card; false at the end of the file or when the import must stop (log says
  // why: a card the file ends inside, a file without a card).
  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log);

  // Whether the card Next read last is one of ORBECK's as VCardWriter wrote it: its UID is of
  // VCardWriter's form, and what the card holds of a record still gives that UID.
  bool CardKeepsItsUid() const { return keepsUid_; }
  // The UID of the card Next read last, empty when it had none.
  std::string_view CardUid() const { return card_.uid; }

 private:
  // Reads the next card, its properties into card_: false at the end of the file or when the
  // import must stop.
  bool ReadCard(TextReader& file, ImportLog& log);
  // Stores card_ into the record, its values taken from the file's codeset; a cut or a phone
  // left out is noted on log.
  void StoreCard(const ExchangeText& text, TextCodeset codeset, AddressRecord& record,
                 ImportLog& log);
  // Sets keepsUid_ from card_.
  void CheckUid();

  // The next logical line, folded lines joined, and the line of the file it starts on. The line
  // is valid until the next read from file.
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
    std::string value;
    bool typed = false;  // HOME or WORK
    bool work = false;
  };
  struct Card {
    void Clear();
    bool hasName = false;
    Components name;                   // N: family, given, additional …
    std::string formattedName;         // FN
    bool hasAddress = false;
    Components address;                // ADR: box, extended, street, city, region, code …
    std::vector<Phone> phones;         // TEL: the first phoneCount of them
    std::size_t phoneCount = 0;
    std::string categories;
    std::string note;
    std::string uid;
    long line = 0;
  };

  // The line after a card, read before the card is handed back, as the import has always read
  // one line ahead: where the file stands between cards stays as it was.
  std::string_view pending_;
  long pendingLine_ = 0;
  bool havePending_ = false;
  bool sawCard_ = false;
  bool keepsUid_ = false;
  std::string joined_;  // a line and the lines folded after it
  std::string name_;   // of the line being read
  Card card_;
  std::string value_;  // a value of a UTF-8 file, in code page 437
};

}  // namespace orbeck
