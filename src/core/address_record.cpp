#include "core/address_record.h"

#include <algorithm>

namespace orbeck {

std::string_view AddressRecord::Raw(Field field) const {
  const FieldInfo& info = InfoOf(field);
  return std::string_view(bytes.data() + info.offset, static_cast<std::size_t>(info.width));
}

std::string AddressRecord::Trimmed(Field field) const { return std::string(TrimmedView(field)); }

std::string_view AddressRecord::TrimmedView(Field field) const {
  std::string_view raw = Raw(field);
  auto last = raw.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : raw.substr(0, last + 1);
}

void AddressRecord::Store(Field field, std::string_view text) {
  const FieldInfo& info = InfoOf(field);
  auto width = static_cast<std::size_t>(info.width);
  char* out = bytes.data() + info.offset;
  std::size_t n = std::min(width, text.size());
  std::copy_n(text.data(), n, out);
  std::fill(out + n, out + width, ' ');
}

std::string FormatZip(std::string_view zip) {
  std::string padded(zip);
  padded.resize(9, ' ');
  std::string out = padded.substr(0, 5);
  out += '-';
  out.append(padded, 5, 4);
  return out;
}

std::string FormatPhone(std::string_view phone) {
  std::string padded(phone);
  padded.resize(10, ' ');
  std::string out = "(";
  out.append(padded, 0, 3);
  out += ')';
  out.append(padded, 3, 3);
  out += '-';
  out.append(padded, 6, 4);
  return out;
}

std::string TrimTrailingBlanks(std::string_view text) {
  auto last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1));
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
