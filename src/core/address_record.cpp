#include "core/address_record.h"

#include <algorithm>

namespace orbeck {

std::string AddressRecord::Trimmed(Field field) const { return std::string(TrimmedView(field)); }

void AddressRecord::Store(Field field, std::string_view text) {
  const FieldInfo& info = InfoOf(field);
  auto width = static_cast<std::size_t>(info.width);
  char* out = bytes.data() + info.offset;
  std::size_t n = std::min(width, text.size());
  std::copy_n(text.data(), n, out);
  std::fill(out + n, out + width, ' ');
}

namespace {

// The first width characters of text, padded with blanks past its end.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

char UpperAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string FormatZip(std::string_view zip) {
  std::string out(kFormattedZipSize, ' ');
  WriteFormattedZip(Padded(zip, 9), out.data());
  return out;
}

std::string FormatPhone(std::string_view phone) {
  std::string out(kFormattedPhoneSize, ' ');
  WriteFormattedPhone(Padded(phone, 10), out.data());
  return out;
}

std::string TrimTrailingBlanks(std::string_view text) {
  return std::string(text.substr(0, LengthWithoutTrailingBlanks(text)));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiLetter(c);
  return out;
}

namespace {

// The part of a field its comparison key is made of: up to its last byte that is neither a
// blank nor a zero byte; nothing for a field of only zero bytes. The bytes are looked at one by
// one: a search calls this for two fields of every record.
std::optional<std::string_view> KeyText(std::string_view field) {
  if (std::all_of(field.begin(), field.end(), [](char c) { return c == '\0'; })) {
    return std::nullopt;
  }
  std::size_t length = field.size();
  while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\0')) --length;
  return field.substr(0, length);
}

}  // namespace

std::optional<std::string> ComparisonKey(std::string_view field) {
  const std::optional<std::string_view> text = KeyText(field);
  if (!text) return std::nullopt;
  return UpperAscii(*text);
}

bool ComparisonKeyIs(std::string_view field, std::string_view key) {
  const std::optional<std::string_view> text = KeyText(field);
  return text && text->size() == key.size() &&
         std::equal(text->begin(), text->end(), key.begin(),
                    [](char c, char k) { return UpperAsciiLetter(c) == k; });
}

}  // namespace orbeck
