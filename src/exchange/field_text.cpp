#include "exchange/field_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace orbeck {
namespace {

// Every exported field is looked at: no early exit, so the compiler takes many bytes a step.
bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 128;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether text stored into the field loses nothing but trailing blanks.
bool FitsItsField(Field field, std::string_view text) {
  const auto width = static_cast<std::size_t>(InfoOf(field).width);
  return text.size() <= width || LengthWithoutTrailingBlanks(text) <= width;
}

// Whether text is the program's own phone form "(ddd)ddd-dddd" (any characters between the
// punctuation); its ten stored characters are then written at out.
bool TakeOwnPhoneForm(std::string_view text, char* out) {
  if (text.size() != 13 || text[0] != '(' || text[4] != ')' || text[8] != '-') return false;
  std::memcpy(out, text.data() + 1, 3);
  std::memcpy(out + 3, text.data() + 5, 3);
  std::memcpy(out + 6, text.data() + 9, 4);
  return true;
}

}  // namespace

std::string_view WithoutShownTrailingBlanks(std::string_view field) {
  // The blank padding first, in large steps, then any blanks and zero bytes mixed before it.
  do {
    field = field.substr(0, LengthWithoutTrailingBlanks(field));
    while (!field.empty() && ShownAsBlank(field.back())) field.remove_suffix(1);
  } while (!field.empty() && field.back() == ' ');
  return field;
}

std::string ShownText(std::string_view field) {
  std::string shown(field);
  std::replace_if(shown.begin(), shown.end(), ShownAsBlank, ' ');
  return shown;
}

void AppendShownTrimmed(std::string& out, std::string_view field) {
  field = WithoutShownTrailingBlanks(field);
  const auto from = static_cast<std::ptrdiff_t>(out.size());
  out.append(field);
  if (std::any_of(field.begin(), field.end(), ShownAsBlank)) {
    std::replace_if(out.begin() + from, out.end(), ShownAsBlank, ' ');
  }
}

std::string PhoneFromText(std::string_view text) {
  constexpr std::size_t kWidth = 10;
  std::string phone(kWidth, ' ');
  if (TakeOwnPhoneForm(text, phone.data())) return phone;
  std::string digits = DigitsOf(text);
  if (digits.size() > kWidth) digits.erase(0, digits.size() - kWidth);
  return std::string(kWidth - digits.size(), ' ') + digits;
}

std::string DigitsOf(std::string_view text) {
  std::string digits;
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
               [](char c) { return c >= '0' && c <= '9'; });
  return digits;
}

std::string ZipFromText(std::string_view text) {
  if (text.size() == 10 && text[5] == '-' && AllDigits(text.substr(0, 5)) &&
      AllDigits(text.substr(6))) {
    return std::string(text.substr(0, 5)) + std::string(text.substr(6));
  }
  return std::string(text);
}

std::string ZipText(std::string_view zip) {
  std::string text = TrimTrailingBlanks(zip);
  return text.size() == 9 && AllDigits(text) ? FormatZip(text) : text;
}

void StoreExchangeItem(AddressRecord& record, Field field, std::string_view item) {
  if (IsPhone(field)) {
    record.Store(field, PhoneFromText(item));
  } else {
    record.Store(field, item);
  }
}

bool StoreFieldText(AddressRecord& record, Field field, std::string_view text) {
  if (IsPhone(field)) {
    StoreExchangeItem(record, field, text);  // as PhoneFromText takes it
    return true;
  }
  std::string zip;
  if (field == Field::zipCode) {
    zip = ZipFromText(text);
    text = zip;
  }
  record.Store(field, text);
  return FitsItsField(field, text);
}

ExchangeText::ExchangeText() : toUtf8_("UTF-8", "IBM437"), fromUtf8_("IBM437", "UTF-8") {}

std::string ExchangeText::ToUtf8(std::string_view cp437) const {
  return IsAscii(cp437) ? std::string(cp437) : toUtf8_.Convert(cp437);
}

void ExchangeText::ToUtf8(std::string& cp437) const {
  if (!IsAscii(cp437)) cp437 = toUtf8_.Convert(cp437);
}

std::string_view ExchangeText::FromUtf8(std::string_view item, std::string& converted) const {
  if (IsAscii(item)) return item;
  converted = fromUtf8_.Convert(item);
  return converted;
}

}  // namespace orbeck
