/*
 * Turns the text of exchange files into the record's fixed-width code page 437 fields and back. On
 * the way in, ExchangeText first brings an item to code page 437, then StoreFieldText or
 * StorePhoneText puts it into the record and logs what was cut, moved to a comment or left out.
 * StorePhoneText runs the phone helpers in turn: own form, scientific form, extension, keypad
 * letters, country code. On the way out, the shown-text helpers and ZipText undo the padding and
 * the stored zip form. The functions share no state but the caller's record and log, and the
 * converters ExchangeText keeps.
 */
#include "exchange/field_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "exchange/import_report.h"
#include "platform/text/cp437.h"

namespace orbeck {
namespace {

// True for an empty text as well, so a caller that needs at least one digit must test for that
// first.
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
  // The length is tested first, so the fixed positions exist. "(305)555-0101" gives bytes 1-3, 5-7
  // and 9-12, "3055550101"; out needs room for ten bytes and gets no terminator.
  if (text.size() != 13 || text[0] != '(' || text[4] != ')' || text[8] != '-') return false;
  std::memcpy(out, text.data() + 1, 3);
  std::memcpy(out + 3, text.data() + 5, 3);
  std::memcpy(out + 6, text.data() + 9, 4);
  return true;
}

// Letters a to z as lower case, the rest as it stands.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text starts with prefix, a to z in any case (prefix in lower case).
bool StartsWithInAnyCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char c) { return p == LowerAscii(c); });
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string SlotName(Field slot) { return slot == Field::phone1 ? "Phone 1" : "Phone 2"; }

// Stores text into the first comment field that is empty; false when both hold text.
bool StoreInEmptyComment(AddressRecord& record, const std::string& text, ImportLog& log,
                         long line) {
  // The first comment is preferred, and a comment that holds text is never overwritten.
  // StoreFieldText does the storing, so a text too long for the comment is noted as cut.
  for (Field comment : {Field::comment1, Field::comment2}) {
    if (!record.TrimmedView(comment).empty()) continue;
    StoreFieldText(record, comment, text, log, line);
    return true;
  }
  return false;
}

}  // namespace

// The result is a view into field and lives no longer than it. Taking off one kind of trailing
// byte can uncover the other, hence the outer loop, which ends once the last byte is neither.
std::string_view WithoutShownTrailingBlanks(std::string_view field) {
  // The blank padding first, in large steps, then any blanks and zero bytes mixed before it.
  do {
    field = field.substr(0, LengthWithoutTrailingBlanks(field));
    while (!field.empty() && ShownAsBlank(field.back())) field.remove_suffix(1);
  } while (!field.empty() && field.back() == ' ');
  return field;
}

// Bytes are replaced one for one and nothing is trimmed, so the length and every position stay as
// in the field.
std::string ShownText(std::string_view field) {
  std::string shown(field);
  std::replace_if(shown.begin(), shown.end(), ShownAsBlank, ' ');
  return shown;
}

void AppendShownTrimmed(std::string& out, std::string_view field) {
  field = WithoutShownTrailingBlanks(field);
  // An offset rather than an iterator, since append may move the buffer. The replacement starts
  // here, so what out already held is left as it was.
  const auto from = static_cast<std::ptrdiff_t>(out.size());
  out.append(field);
  if (std::any_of(field.begin(), field.end(), ShownAsBlank)) {
    std::replace_if(out.begin() + from, out.end(), ShownAsBlank, ' ');
  }
}

// The program's own form is taken by position, so blanks inside it keep their places. Otherwise
// only digits count: the last ten are kept, and fewer are set to the right, "555-0101" becoming
// three blanks and "5550101". A text without digits gives ten blanks.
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

// Only five digits, a dash and four digits lose the dash: "33135-1234" becomes "331351234".
// Another postal code passes unchanged.
std::string ZipFromText(std::string_view text) {
  if (text.size() == 10 && text[5] == '-' && AllDigits(text.substr(0, 5)) &&
      AllDigits(text.substr(6))) {
    return std::string(text.substr(0, 5)) + std::string(text.substr(6));
  }
  return std::string(text);
}

// The way back from ZipFromText: nine digits are formatted again, while a five-digit zip or other
// code is only trimmed.
std::string ZipText(std::string_view zip) {
  std::string text = TrimTrailingBlanks(zip);
  return text.size() == 9 && AllDigits(text) ? FormatZip(text) : text;
}

// Stores without a log, so nothing reports what the field could not take; a zip keeps its dash
// here. StoreFieldText is the variant that handles both.
void StoreExchangeItem(AddressRecord& record, Field field, std::string_view item) {
  if (IsPhone(field)) {
    record.Store(field, PhoneFromText(item));
  } else {
    record.Store(field, item);
  }
}

void StoreFieldText(AddressRecord& record, Field field, std::string_view text, ImportLog& log,
                    long line) {
  if (IsPhone(field)) {
    StoreExchangeItem(record, field, text);  // as PhoneFromText takes it
    return;
  }
  auto store = [&](std::string_view stored) {
    record.Store(field, stored);
    // The check is on the text as stored, so a dash that ZipFromText dropped does not count
    // against the width.
    if (!FitsItsField(field, stored)) log.Note("a value cut to its field's width", line);
  };
  if (field == Field::zipCode) {
    store(ZipFromText(text));
  } else {
    store(text);
  }
}

// Both parts are views into text, not into the lower-case copy; lowering ASCII letters keeps the
// length, so positions found in the copy hold for text. "555-0101 ext. 12" gives "555-0101" and
// "12".
PhoneParts SplitPhoneExtension(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  // The longer markers first: "extension" holds "ext", and "ext" an 'x'.
  for (std::string_view marker : {";ext=", "extension", "ext", "x", "#"}) {
    const auto at = lower.rfind(marker);
    // A marker at the very start has no number before it and cannot introduce an extension.
    if (at == std::string::npos || at == 0) continue;
    std::string_view rest = text.substr(at + marker.size());
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" .:=")));
    rest = TrimBlanks(rest);
    // Only digits to the end of the text make an extension. In "305-555-FLEX" nothing follows the
    // x, so the text stays whole and KeypadNumber can read its letters.
    if (rest.empty() || !AllDigits(rest)) continue;
    std::string_view number = text.substr(0, at);
    number = number.substr(0, number.find_last_not_of(" ,;") + 1);
    if (DigitsOf(number).empty()) continue;
    return {number, rest};
  }
  return {text, {}};
}

// Words are looked for anywhere in the label, and several can hold at once: "Work Fax" is both
// work and fax.
LabelWords WordsOfLabel(std::string_view label) {
  std::string lower(label);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  auto holds = [&lower](std::string_view word) { return lower.find(word) != std::string::npos; };
  return {holds("home"), holds("work") || holds("business"), holds("fax"), holds("pager")};
}

// With a '+', anything but a 1 and at most ten more digits is international. Without one, the
// count decides: twelve digits or more, or eleven that do not start with 1. "+1 305 555 0101" is
// not; "+44 20 7946 0000" is.
bool IsInternationalPhone(std::string_view number) {
  number = TrimBlanks(number);
  if (StartsWithInAnyCase(number, "tel:")) number.remove_prefix(4);
  const std::string digits = DigitsOf(number);
  const bool leadingOne = !digits.empty() && digits[0] == '1';
  if (!number.empty() && number[0] == '+') return !(leadingOne && digits.size() <= 11);
  return digits.size() > 11 || (digits.size() == 11 && !leadingOne);
}

bool IsScientificNumber(std::string_view text) {
  text = TrimBlanks(text);
  std::size_t at = 0;
  auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  if (!digits()) return false;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    if (!digits()) return false;
  }
  if (at == text.size() || LowerAscii(text[at]) != 'e') return false;
  ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // digits() must run before the comparison, as it moves at. "3.06E+09" ends exactly here, while
  // anything after the exponent makes the text no scientific number.
  return digits() && at == text.size();
}

std::optional<std::string> KeypadNumber(std::string_view number) {
  const auto firstDigit = number.find_first_of("0123456789");
  if (firstDigit == std::string_view::npos) return std::nullopt;
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Letters before the first digit are taken for words, not keys: "Cell 305-555-0101" has nothing
  // to convert and gives nothing. "1-800-555-FILM" becomes "1-800-555-3456".
  if (std::none_of(number.begin() + static_cast<std::ptrdiff_t>(firstDigit), number.end(), isLetter)) {
    return std::nullopt;
  }
  // The letters of a phone's keypad: ABC on 2, DEF on 3 … PQRS on 7, TUV on 8, WXYZ on 9.
  constexpr std::string_view kKeys = "22233344455566677778889999";
  std::string keyed(number);
  for (std::size_t i = firstDigit; i < keyed.size(); ++i) {
    if (isLetter(keyed[i])) keyed[i] = kKeys[LowerAscii(keyed[i]) - 'a'];
  }
  return keyed;
}

// Without a slot, or when the number does not fit it, the text goes to an empty comment, or is
// left out with a note when neither is free.
void StorePhoneText(AddressRecord& record, std::optional<Field> slot, std::string_view text,
                    std::string_view label, ImportLog& log, long line) {
  char own[10];
  if (slot && TakeOwnPhoneForm(text, own)) {  // "(ddd)ddd-dddd" taken apart by position
    record.Store(*slot, std::string_view(own, sizeof own));
    return;
  }
  text = TrimBlanks(text);
  if (text.empty()) return;
  // A spreadsheet's number in scientific form ("3.06E+09") has lost its digits: no number.
  const bool scientific = IsScientificNumber(text);
  const PhoneParts parts = scientific ? PhoneParts{text, {}} : SplitPhoneExtension(text);
  // keyed must outlive number, which may be a view into it.
  const std::optional<std::string> keyed = scientific ? std::nullopt : KeypadNumber(parts.number);
  const std::string_view number = keyed ? std::string_view(*keyed) : parts.number;
  std::string digits = DigitsOf(number);
  if (slot && digits.empty()) return;  // no number at all ("n/a"): the field stays blank
  // A vanity number's letters must make a whole number, seven digits or ten (after a 1): of
  // "555-0101 x" they do not.
  const bool whole = !keyed || digits.size() == 7 || digits.size() == 10 ||
                     (digits.size() == 11 && digits[0] == '1');
  const bool fits = slot && !scientific && whole && !IsInternationalPhone(number);
  if (fits) {
    // A leading 1 of an eleven-digit number, or of one written after '+', is the country's.
    const bool plus = TrimBlanks(number).find('+') == 0;
    if (digits[0] == '1' && (plus || digits.size() == 11)) digits.erase(0, 1);
    // At most ten digits are left by now, since IsInternationalPhone turned longer numbers away
    // and a country's 1 is gone; PhoneFromText therefore cuts none.
    StoreExchangeItem(record, *slot, digits);
    if (keyed) log.Note("a phone number's letters taken as the keypad's digits", line);
    if (parts.extension.empty()) return;
    const std::string comment = SlotName(*slot) + " ext. " + std::string(parts.extension);
    if (StoreInEmptyComment(record, comment, log, line)) {
      log.Note("a phone's extension kept in a comment field", line);
    } else {
      log.Note("a phone's extension left out", line);
    }
    return;
  }
  const std::string name = slot ? SlotName(*slot) : std::string(label.empty() ? "Phone" : label);
  const std::string why = !slot       ? "a phone with no free field"
                          : scientific ? "a phone number in scientific form"
                          : keyed      ? "a phone number with letters"
                                       : "a phone number longer than a phone field";
  // The whole text is kept, extension and original letters included, not the converted number.
  if (StoreInEmptyComment(record, name + ": " + std::string(text), log, line)) {
    log.Note(why + " kept in a comment field", line);
  } else {
    log.Note(why + " left out", line);
  }
}

bool IsCp437TextCharacter(char32_t code) {
  const std::optional<std::uint8_t> byte = UnicodeToCp437(code);
  return byte && *byte >= 0x80 && (*byte < 0xB0 || *byte > 0xDF);
}

ExchangeText::ExchangeText()
    : toUtf8_("UTF-8"), fromUtf8_("IBM437", "UTF-8"), windows1252ToUtf8_("UTF-8", "WINDOWS-1252") {}

ExchangeText::~ExchangeText() = default;

std::string ExchangeText::ToUtf8(std::string_view cp437) const {
  return IsAscii(cp437) ? std::string(cp437) : toUtf8_.Convert(cp437);
}

void ExchangeText::ToUtf8(std::string& cp437) const {
  if (!IsAscii(cp437)) cp437 = toUtf8_.Convert(cp437);
}

std::string ExchangeText::FromUtf8(std::string_view utf8, ImportLog& log, long line) const {
  // Text that code page 437 can hold takes the short way. The transliterator is made only at the
  // first item that needs it, then kept for later ones.
  if (!LacksCp437Characters(utf8)) return fromUtf8_.Convert(utf8);
  if (!transliterator_) transliterator_ = std::make_unique<Cp437Transliterator>();
  const Cp437Transliterator::Result latin = transliterator_->Transliterate(utf8);
  if (latin.changed) {
    // What the book holds first, should the message cut what the file wrote.
    log.NoteNamed("text transliterated to Latin letters",
                  latin.text + " (" + std::string(utf8) + ")", line);
  }
  return fromUtf8_.Convert(latin.text);
}

// The result is a view into converted, which the caller must keep unchanged while using it.
// Validity is judged item by item, so a stray byte affects the reading of its own item only.
std::string_view ExchangeText::FromOther(std::string_view item, TextCodeset fileCodeset,
                                         std::string& converted, ImportLog& log,
                                         long line) const {
  if (fileCodeset != TextCodeset::windows1252 && IsValidUtf8(item)) {
    converted = FromUtf8(item, log, line);
    return converted;
  }
  converted = FromUtf8(FileTextInUtf8(item, fileCodeset), log, line);
  return converted;
}

std::string ExchangeText::FileTextInUtf8(std::string_view text, TextCodeset fileCodeset) const {
  if (fileCodeset == TextCodeset::windows1252) return windows1252ToUtf8_.Convert(text);
  // Each byte that begins no UTF-8 character is the Windows-1252 character of that byte.
  std::string repaired;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    repaired += length == 0 ? windows1252ToUtf8_.Convert(text.substr(i, 1)) : text.substr(i, length);
    // A stray byte advances by one, so the byte after it is examined afresh and the loop always
    // moves on.
    i += length == 0 ? 1 : length;
  }
  return repaired;
}

}  // namespace orbeck
