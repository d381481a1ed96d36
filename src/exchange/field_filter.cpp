#include "exchange/field_filter.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>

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

// A name's letters and digits in lower case: "Phones", "PHONES" and "phones:" alike.
std::string LettersAndDigits(std::string_view name) {
  std::string kept;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      kept += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return kept;
}

// The folded text a filter seeks. A character that neither code page 437 nor a folded record
// holds is transliterated as an import transliterates it, so "Петрова" finds the Petrova an
// import stored, while "NÚÑEZ" (whose Ú code page 437 has in small letters only) folds to the
// "núñez" stored and the μ of "μm" is what a record's µ folds to.
std::string FoldedSought(std::string_view text) {
  static const std::unordered_set<std::string> kFoldedRecordCharacters = [] {
    std::unordered_set<std::string> characters;
    for (int byte = 0; byte < 256; ++byte) {
      characters.insert(FoldedCp437(std::string(1, static_cast<char>(byte))));
    }
    return characters;
  }();
  std::string folded = FoldedUtf8(text);
  bool foreign = false;
  for (std::size_t at = 0; at < folded.size() && !foreign;) {
    std::size_t length = 1;  // of the UTF-8 character at at
    while (at + length < folded.size() && (folded[at + length] & 0xC0) == 0x80) ++length;
    const std::string character = folded.substr(at, length);
    foreign = LacksCp437Characters(character) && !kFoldedRecordCharacters.contains(character);
    at += length;
  }
  if (!foreign) return folded;
  return FoldedUtf8(Cp437Transliterator().Transliterate(folded).text);
}

}  // namespace

std::vector<Field> ExchangedFields() {
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields) {
    if (info.field != Field::deleteMark) fields.push_back(info.field);
  }
  return fields;
}

std::string FoldedUtf8(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = composition->normalize(unicode, status);
    if (U_SUCCESS(status)) unicode = composed;
  }
  unicode.foldCase();
  std::string folded;
  unicode.toUTF8String(folded);
  return folded;
}

std::string FoldedCp437(std::string_view text) {
  // Code page 437 holds one character a byte, and folding maps each character alone: a text
  // folds as its bytes do, one by one.
  static const std::array<std::string, 256> kFolded = [] {
    std::array<std::string, 256> folded;
    for (int byte = 0; byte < 256; ++byte) {
      folded[byte] = FoldedUtf8(Cp437ToUtf8(static_cast<std::uint8_t>(byte)));
    }
    return folded;
  }();
  std::string folded;
  for (char c : text) folded += kFolded[static_cast<unsigned char>(c)];
  return folded;
}

FieldFilter::FieldFilter(std::vector<Field> fields, std::string text, bool anyField)
    : fields_(std::move(fields)), text_(std::move(text)), folded_(FoldedSought(text_)) {
  // An import stores a letter code page 437 lacks in one case only (Ÿ) as its plain form: the
  // text as an import would store it is sought too.
  if (LacksCp437Characters(text_)) {
    std::string stored = FoldedUtf8(Cp437Transliterator().Transliterate(text_).text);
    if (stored != folded_) storedFolded_ = std::move(stored);
  }
  const bool digitsAlone = DigitsAndPunctuationOnly(text_);
  if (anyField ? digitsAlone : !DigitsOf(text_).empty()) phoneDigits_ = PhoneDigitsSought(text_);
  if (digitsAlone) zipDigits_ = DigitsOf(text_);
}

bool FieldFilter::FieldMatches(const AddressRecord& record, Field field) const {
  const std::string value = CsvFieldText(record, field);
  if (IsPhone(field) && phoneDigits_) {
    return DigitsOf(value).find(*phoneDigits_) != std::string::npos;
  }
  if (field == Field::zipCode && zipDigits_) {
    return DigitsOf(value).find(*zipDigits_) != std::string::npos;
  }
  const std::string folded = FoldedCp437(value);
  return folded.find(folded_) != std::string::npos ||
         (storedFolded_ && folded.find(*storedFolded_) != std::string::npos);
}

bool FieldFilter::Matches(const AddressRecord& record) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](Field field) { return FieldMatches(record, field); });
}

std::optional<FieldFilter> FieldFilterOf(std::string_view nameAndText) {
  const auto equals = nameAndText.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = nameAndText.substr(0, equals);
  std::string text(nameAndText.substr(equals + 1));
  if (LettersAndDigits(name) == "phones") {
    return FieldFilter({Field::phone1, Field::phone2}, std::move(text));
  }
  std::optional<Field> field = FieldOfColumnName(name);
  if (!field) return std::nullopt;
  return FieldFilter({*field}, std::move(text));
}

FieldFilter AnyFieldFilter(std::string text) {
  return FieldFilter(ExchangedFields(), std::move(text), true);
}

}  // namespace orbeck
