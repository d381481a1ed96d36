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
