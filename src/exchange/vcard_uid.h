#pragma once

// The UID of ORBECK's cards. It comes from what the card holds of its record alone, so that a
// sync tool knows the card again however the book is sorted and whatever is removed from it:
// "orbeck-" and 16 hex digits of a hash of the values of N, ADR, the two TELs, CATEGORIES and
// NOTE. Records that give the same card are told apart by their order among themselves: the
// second card of a hash one writer writes has "-2" after it, the third "-3".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/vcard_contact.h"

namespace orbeck {

class ExchangeText;

// The hash a card's UID is made of: FNV-1a over the values of what the card holds of a record
// (N's family, given and additional names, ADR's street, city, region and code, the HOME and
// the WORK phone, CATEGORIES, NOTE), escapes resolved, each value ended by a byte that UTF-8
// text never holds. The writer hashes each value as it writes it, the reader as it read it.
class ContentHash {
 public:
  void Add(char c) { hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211u; }
  void Add(std::string_view text) {
    for (char c : text) Add(c);
  }
  void AddValue(std::string_view value) {
    Add(value);
    EndValue();
  }
  void EndValue() { Add('\xFF'); }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037u;
};

// Appends "orbeck-<hash as 16 hex digits>", and "-<occurrence>" from the second card of the
// same hash on: nothing in it to escape or fold.
void AppendUid(std::string& out, std::uint64_t hash, int occurrence);

// The hash of a UID of ORBECK's form ("orbeck-", 16 lower-case hex digits, maybe "-" and an
// occurrence); nothing for any other UID.
std::optional<std::uint64_t> HashOfUid(std::string_view uid);

// Whether uid is of the form VCardWriter gives its cards.
bool IsVCardWriterUid(std::string_view uid);

// The count of the cards written of each hash, in a table of open addressing (a slot of count
// 0 is free, the hash's low bits its first slot, the next slot tried after a taken one), at most
// half full: a book's worth of hashes in one block, without an allocation for each.
class UidCounts {
 public:
  // The count of cards written of a hash, 0 for a new one, to be raised by the caller.
  int& Of(std::uint64_t hash);

 private:
  struct Written {
    std::uint64_t hash = 0;
    int count = 0;
  };
  std::vector<Written> written_;
  std::size_t hashesWritten_ = 0;
};

// The card's HOME and WORK phone as VCardWriter writes them (none when it has no such phone).
struct UidPhones {
  const CardValues::Phone* home = nullptr;
  const CardValues::Phone* work = nullptr;
};
// The phones a card of VCardWriter's holds, found before its labels add types to them; nothing
// when the card holds what VCardWriter never writes (no N, a second ADR, a phone typed neither
// or both HOME and WORK, a second HOME or WORK phone).
std::optional<UidPhones> UidPhonesOf(const CardValues& card);

// Whether what the card holds of a record, its phones, still gives its UID.
bool CardGivesItsUid(const CardValues& card, const UidPhones& phones, const ExchangeText& text);

}  // namespace orbeck
