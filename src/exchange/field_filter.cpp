#include "exchange/field_filter.h"

#include <algorithm>
#include <cctype>

#include "exchange/cp437_transliterator.h"
#include "exchange/csv_format.h"
#include "exchange/field_text.h"
#include "platform/text/cp437.h"

namespace orbeck {
namespace {

// The digits a phone filter looks for: a leading 1 or +1 (the country code of the numbers a
// phone field holds) dropped.
std::string PhoneDigitsSought(std::string_view text) {
  std::string digits = DigitsOf(text);
  const auto first = text.find_first_not_of(' ');
  const std::string_view written = first == std::string_view::npos ? "" : text.substr(first);
  const bool countryCode =
      written.starts_with("+1") || digits.size() == 11 ||
      (written.size() > 1 && written[0] == '1' && (written[1] < '0' || written[1] > '9'));
  if (countryCode && digits.starts_with('1')) digits.erase(0, 1);
  return digits;
}

// Whether text holds a digit and nothing else but blanks and punctuation: a zip sought by its
// digits ("33135-1234", "331351234").
bool DigitsAndPunctuationOnly(std::string_view text) {
  return !DigitsOf(text).empty() &&
         std::none_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return std::isalpha(byte) || byte > 127;
         });
}

}  // namespace

bool FieldFilter::Matches(const AddressRecord& record) const {
  const std::string value = CsvFieldText(record, field);
  if (IsPhone(field) && !DigitsOf(text).empty()) {
    return DigitsOf(value).find(PhoneDigitsSought(text)) != std::string::npos;
  }
  if (field == Field::zipCode && DigitsAndPunctuationOnly(text)) {
    return DigitsOf(value).find(DigitsOf(text)) != std::string::npos;
  }
  return UpperCp437(value).find(UpperCp437(text)) != std::string::npos;
}

std::optional<FieldFilter> FieldFilterOf(std::string_view nameAndText) {
  const auto equals = nameAndText.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::optional<Field> field = FieldOfColumnName(nameAndText.substr(0, equals));
  if (!field) return std::nullopt;
  std::string text(nameAndText.substr(equals + 1));
  // An import stores such text transliterated: "Петрова" finds the Petrova it stored.
  if (LacksCp437Characters(text)) text = Cp437Transliterator().Transliterate(text).text;
  return FieldFilter{*field, std::move(text)};
}

}  // namespace orbeck
