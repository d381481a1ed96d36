#include "core/address_record.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orbeck {

std::string AddressRecord::Trimmed(Field field) const { return std::string(TrimmedView(field)); }

std::string_view AddressRecord::TrimmedView(Field field) const {
  std::string_view raw = Raw(field);
  return raw.substr(0, LengthWithoutTrailingBlanks(raw));
}

void AddressRecord::Store(Field field, std::string_view text) {
  const FieldInfo& info = InfoOf(field);
  auto width = static_cast<std::size_t>(info.width);
  char* out = bytes.data() + info.offset;
  std::size_t n = std::min(width, text.size());
  std::copy_n(text.data(), n, out);
  std::fill(out + n, out + width, ' ');
}

namespace {

// Characters from..from+count-1 of text, counted from 0, padded with blanks past its end.
void AppendPadded(std::string& out, std::string_view text, std::size_t from, std::size_t count) {
  std::string_view part = from < text.size() ? text.substr(from, count) : std::string_view{};
  out.append(part);
  if (part.size() < count) out.append(count - part.size(), ' ');
}

}  // namespace

void AppendFormattedZip(std::string& out, std::string_view zip) {
  AppendPadded(out, zip, 0, 5);
  out += '-';
  AppendPadded(out, zip, 5, 4);
}

void AppendFormattedPhone(std::string& out, std::string_view phone) {
  out += '(';
  AppendPadded(out, phone, 0, 3);
  out += ')';
  AppendPadded(out, phone, 3, 3);
  out += '-';
  AppendPadded(out, phone, 6, 4);
}

std::string FormatZip(std::string_view zip) {
  std::string out;
  AppendFormattedZip(out, zip);
  return out;
}

std::string FormatPhone(std::string_view phone) {
  std::string out;
  AppendFormattedPhone(out, phone);
  return out;
}

std::size_t LengthWithoutTrailingBlanks(std::string_view text) {
  // Fields are mostly blank padding, and every listing, label and export line trims a dozen of
  // them: the end is looked at eight bytes at a time. In a word XOR eight blanks, the last byte
  // that is not a blank is the highest byte that is not zero.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020;
  std::size_t length = text.size();
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + length - 8, 8);
    word ^= kEightBlanks;
    if (word != 0) {
      int blanksAfter = std::endian::native == std::endian::little ? std::countl_zero(word) / 8
                                                                   : std::countr_zero(word) / 8;
      return length - static_cast<std::size_t>(blanksAfter);
    }
    length -= 8;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

std::string TrimTrailingBlanks(std::string_view text) {
  return std::string(text.substr(0, LengthWithoutTrailingBlanks(text)));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::optional<std::string> ComparisonKey(std::string_view field) {
  if (field.find_first_not_of('\0') == std::string_view::npos) return std::nullopt;
  auto last = field.find_last_not_of(std::string_view(" \0", 2));
  return UpperAscii(last == std::string_view::npos ? std::string_view{} : field.substr(0, last + 1));
}

}  // namespace orbeck
