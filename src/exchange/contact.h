#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/address_record.h"

namespace orbeck {

class ImportLog;

// What an exchange file says about one person, in the file's terms, between the file's syntax
// and the record: a CSV row's columns or a card's properties, their escapes and encodings
// resolved, in code page 437. Every text is a view into its reader's storage, valid until the
// reader's next read. StoreContact decides, for every format, where it goes in the record.
struct Contact {
  static constexpr int kNoPreference = 101;  // past vCard's PREF=100, the least preferred

  // Where a file places an address or a phone: typed or named home, work or other, or
  // without a place (an untyped ADR or TEL, a numbered group of Google Contacts).
  enum class Place { home, unplaced, work, other };
  enum class PhoneKind { voice, fax, pager };

  struct Address {
    Place place = Place::unplaced;
    int rank = 0;  // among the addresses of its place, the first 0: a numbered group's number
    int preference = kNoPreference;  // PREF=n, 1 the most preferred
    // The street's lines: the street, then what goes beside it where it fits (a second street
    // column, a card's extended address and post office box).
    std::vector<std::string_view> street;
    std::string_view city;
    std::string_view state;
    std::string_view zip;
    std::size_t source = 0;  // the property or column it was read from, for its reader
  };

  struct Phone {
    std::string_view text;  // as the file writes the number
    Place place = Place::unplaced;
    PhoneKind kind = PhoneKind::voice;
    int preference = kNoPreference;
    std::string_view label;  // the name a comment field keeping it gives it ("Mobile", "Pager")
    std::size_t source = 0;
  };

  // A value of the file and the name of its column or property ("E-mail Address", "EMAIL").
  struct Other {
    std::string_view name;
    std::string_view value;
  };

  std::string_view given;
  std::string_view family;
  std::string_view middle;
  std::array<std::string_view, 2> titles;  // the name's prefixes ("Dr.") and suffixes ("Jr.")
  std::string_view fullName;  // taken apart by SplitFullName when given and family are blank
  Other organisation;  // the name of the organisation
  Other email;  // the first e-mail address
  bool company = false;  // the contact says it is an organisation's, not a person's
  std::vector<Address> addresses;
  std::vector<Phone> phones;
  std::string_view categories;
  std::string_view note;  // its first line to comment 1, the rest to comment 2
  std::array<std::string_view, 2> comments;  // a file's own comment 1 and comment 2
  std::vector<Other> others;  // the values no field takes (a column of no known name)
  long line = 0;  // of the file, where the contact starts, for the report
  // Whether a value other than the note may hold a CR or LF: false when the reader knows that
  // none does (a CSV row of one line, a card without escapes or encoded values but in its
  // note), and StoreContact need not look.
  bool lineBreaks = true;

  // Empties the contact, keeping its lists' room for the next.
  void Clear();
  // Adds an address, in the room of one Clear removed when there is one: a reader's contacts
  // then need no allocation.
  Address& AddAddress();

 private:
  std::vector<Address> spareAddresses_;
};

// A whole name taken apart: "First M. Last", "First Middle Last" (the middle words go with the
// first name), "Last, First M."; a word alone is the last name. Titles before the name (Dr.,
// Mr., Mrs., Ms., Prof. …) and after it (Jr., Sr., II, III, IV, PhD …, also after a comma:
// "Lee, Jr.") are taken out; the particles before a last name (de, de la, van, van der, von,
// da, di, le, del, dos, du, bin, al …, in any case) go with it, the first word never:
// "Dr. Ana María de la Cruz Jr." is first "Ana María", last "de la Cruz".
struct FullName {
  std::string first;
  std::string middle;  // the initial, without its dot
  std::string last;
  std::vector<std::string> titles;  // as written: the prefixes, then the suffixes
};
FullName SplitFullName(std::string_view name);

// Which of a contact's addresses and phones StoreContact put in the record's fields (indexes
// into its lists): what a card written back replaces when those fields change.
struct StoredContact {
  std::optional<std::size_t> address;
  std::array<std::optional<std::size_t>, 2> phones;  // for phone 1 and phone 2
};

// Stores the contact into the record, every field blank first; a cut, and what is left out or
// kept in a comment field, are noted on log with the contact's line. One rule for every format:
// - Names: given, family and middle; when given and family are blank, the whole name split by
//   SplitFullName (its initial where middle is blank); failing that, the organisation into the
//   last name, then the name part of the e-mail address (before its '@'); a contact with none
//   of these is reported. A company's contact takes its organisation (else its whole name)
//   into the last name, and the person's given and family names into the first name. The
//   titles of the name are reported as left out, and so are the organisation and the e-mail
//   address where they name nothing.
// - The category; the note's first line into comment 1 and the rest, after the line breaks
//   that end the first, into comment 2; a comment of the file's own fills a field the note
//   leaves alone. Each other value is reported as left out, named by its column or property.
// - The address: of those that hold a value, a home one before one without a place, before a
//   work one, before an other one; then by rank, then the preferred, then the first. Its street
//   lines are joined by a blank, each after the first where it fits whole (the rest reported);
//   every other address is reported as left out.
// - Phones, after the comments: the preferred (then the first) voice number placed home into
//   phone 1, the same of work into phone 2; the others into the phone fields left free, voice
//   numbers before fax and pager numbers, the preferred first. Each goes through
//   StorePhoneText in the order of its field, phone 1, phone 2, then those without one.
// A line break (CR or LF) inside a value is a blank in its field (looked for only when the
// contact says a value may hold one).
StoredContact StoreContact(AddressRecord& record, const Contact& contact, ImportLog& log);

}  // namespace orbeck
