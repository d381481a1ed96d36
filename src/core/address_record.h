#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/blank_bits.h"
#include "platform/files/posix_io.h"
#include "platform/files/record_file.h"

namespace orbeck {

// The thirteen fields of a record, in the order they stand in its 256 bytes.
enum class Field {
  deleteMark,
  category,
  firstName,
  lastName,
  middleInitial,
  address,
  city,
  state,
  zipCode,
  phone1,
  phone2,
  comment1,
  comment2,
};

struct FieldInfo {
  Field field;
  std::string_view name;
  int offset;
  int width;
};

// The one table of the record's layout; forms, sort keys, export and import all read it.
inline constexpr std::array<FieldInfo, 13> kFields = {{
    {Field::deleteMark, "deleteMark", 0, 3},
    {Field::category, "category", 3, 30},
    {Field::firstName, "firstName", 33, 30},
    {Field::lastName, "lastName", 63, 30},
    {Field::middleInitial, "middleInitial", 93, 1},
    {Field::address, "address", 94, 30},
    {Field::city, "city", 124, 30},
    {Field::state, "state", 154, 3},
    {Field::zipCode, "zipCode", 157, 9},
    {Field::phone1, "phone1", 166, 10},
    {Field::phone2, "phone2", 176, 10},
    {Field::comment1, "comment1", 186, 35},
    {Field::comment2, "comment2", 221, 35},
}};

constexpr bool FieldsAreContiguous() {
  int offset = 0;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].offset != offset || static_cast<std::size_t>(kFields[i].field) != i) {
      return false;
    }
    offset += kFields[i].width;
  }
  return offset == kRecordSize;
}
static_assert(FieldsAreContiguous(), "the fields must fill the 256-byte record in order");
static_assert(std::all_of(kFields.begin(), kFields.end(),
                          [](const FieldInfo& info) { return info.width <= 64; }),
              "a field's blanks are looked at in one 64-bit step (BlankBitsOf)");

constexpr const FieldInfo& InfoOf(Field field) { return kFields[static_cast<std::size_t>(field)]; }

// One past the last byte that is not a blank, in size (1 to 64) bytes whose blanks are
// blankBits (BlankBits).
inline std::size_t EndOfNonBlank(std::uint64_t blankBits, std::size_t size) {
  return static_cast<std::size_t>(std::bit_width(~blankBits & (~std::uint64_t{0} >> (64 - size))));
}

// The length of text once its trailing blanks are removed: one past its last byte that is not
// a blank. Fields are mostly blank padding, and every listing, label and export line trims a
// dozen of them: a field is looked at whole, up to 64 bytes at once (BlankBits).
inline std::size_t LengthWithoutTrailingBlanks(std::string_view text) {
  for (std::size_t end = text.size(); end > 0;) {
    const std::size_t start = end > 64 ? end - 64 : 0;
    const std::size_t size = end - start;
    const std::size_t length = EndOfNonBlank(BlankBits(text.substr(start, size)), size);
    if (length != 0) return start + length;
    end = start;
  }
  return 0;
}

// One address record: 256 bytes of code page 437 text, no separators. Aligned, so that a block
// of records is memory the system reads a book into at full speed (kReadAlignment).
struct alignas(kReadAlignment) AddressRecord {
  std::array<char, kRecordSize> bytes{};

  // The field's bytes at full width (trailing blanks and zero bytes included).
  std::string_view Raw(Field field) const {
    const FieldInfo& info = InfoOf(field);
    return std::string_view(bytes.data() + info.offset, static_cast<std::size_t>(info.width));
  }
  // BlankBits of the field, bit 0 for its first byte. A field narrower than 16 bytes is compared
  // along with the record's bytes around it, 16 at once, and its bits taken out of theirs: the
  // bits past its width are then those of the bytes after it.
  std::uint64_t BlankBitsOf(Field field) const {
    const FieldInfo& info = InfoOf(field);
    if (info.width >= 16) return BlankBits(Raw(field));
    const int start = std::min(info.offset, kRecordSize - 16);
    return BlankBits(std::string_view(bytes.data() + start, 16)) >> (info.offset - start);
  }
  // The length of the field once its trailing blanks are removed (zero bytes stay).
  std::size_t TrimmedLength(Field field) const {
    return EndOfNonBlank(BlankBitsOf(field), static_cast<std::size_t>(InfoOf(field).width));
  }
  // The field with its trailing blanks removed.
  std::string Trimmed(Field field) const;
  // The same, as a view into the record: for output built from many fields.
  std::string_view TrimmedView(Field field) const {
    return Raw(field).substr(0, TrimmedLength(field));
  }
  // Stores text left-aligned, padded with blanks or cut to the field's width.
  void Store(Field field, std::string_view text);
  // Only the exact bytes "***" mark a record for deletion.
  bool IsMarked() const { return Raw(Field::deleteMark) == "***"; }

  bool operator==(const AddressRecord&) const = default;
};

// 12345-6789 from the nine zip characters; (123)456-7890 from the ten phone characters. Both
// are built from the raw field, whatever it holds; text shorter than the field counts as padded
// with blanks.
std::string FormatZip(std::string_view zip);
std::string FormatPhone(std::string_view phone);

// The same written at out from a field at its full width (as Raw gives it): copies of fixed
// sizes, for output built from many records. Each yields the end of what it wrote.
inline constexpr std::size_t kFormattedZipSize = 10;
inline constexpr std::size_t kFormattedPhoneSize = 13;
inline char* WriteFormattedZip(std::string_view zip, char* out) {
  std::memcpy(out, zip.data(), 5);
  out[5] = '-';
  std::memcpy(out + 6, zip.data() + 5, 4);
  return out + kFormattedZipSize;
}
inline char* WriteFormattedPhone(std::string_view phone, char* out) {
  out[0] = '(';
  std::memcpy(out + 1, phone.data(), 3);
  out[4] = ')';
  std::memcpy(out + 5, phone.data() + 3, 3);
  out[8] = '-';
  std::memcpy(out + 9, phone.data() + 6, 4);
  return out + kFormattedPhoneSize;
}

// Text helpers: blanks (32) only are trailing blanks; only a to z are
// upper-cased.
std::string TrimTrailingBlanks(std::string_view text);
std::string UpperAscii(std::string_view text);
constexpr char UpperAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The form of a stored name or category that the search and the category selection compare
// with what the user typed: upper-cased, with trailing blanks removed, and with the zero bytes
// that follow text removed too, since the screen shows them as blanks. A field that holds
// nothing but zero bytes was never filled and matches nothing: no key.
std::optional<std::string> ComparisonKey(std::string_view field);
// Whether the field's ComparisonKey is key (upper case, as ComparisonKey makes it), found
// without making the key.
bool ComparisonKeyIs(std::string_view field, std::string_view key);

}  // namespace orbeck
