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
// blank nor a zero byte; nothing for a field of only zero bytes.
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
  // The key's characters first, where nearly every record a search passes over differs at the
  // first byte; no key is made. Past them the field must hold only blanks and zero bytes, and
  // the key must end on text (the field's last byte before them, which upper-casing keeps a
  // blank or zero when it was one), so that the field's key is exactly this one. The empty key
  // is that of a field of blanks and zero bytes with at least one blank.
  if (key.size() > field.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (UpperAsciiLetter(field[i]) != key[i]) return false;
  }
  auto blankOrZero = [](char c) { return c == ' ' || c == '\0'; };
  const std::string_view rest = field.substr(key.size());
  if (!std::all_of(rest.begin(), rest.end(), blankOrZero)) return false;
  if (!key.empty()) return !blankOrZero(key.back());
  return std::any_of(field.begin(), field.end(), [](char c) { return c == ' '; });
}

}  // namespace orbeck
