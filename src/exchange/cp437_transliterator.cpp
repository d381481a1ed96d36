/*
 * Runs text through three ICU transliterators in a fixed order, each editing the same string in
 * place, and tells whether the last two altered it. The constructor loads all three and narrows
 * the last with a filter built from the code page 437 table; Transliterate then only reads them.
 * The separate check needs no ICU object, as it decodes the UTF-8 itself and stops at the first
 * character without a byte.
 */
#include "exchange/cp437_transliterator.h"

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <stdexcept>

#include "platform/text/codeset.h"
#include "platform/text/cp437.h"

namespace orbeck {
namespace {

bool HeldByCp437(char32_t code) { return code < 128 || UnicodeToCp437(code).has_value(); }

std::unique_ptr<icu::Transliterator> MadeTransliterator(const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> made(
      icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !made) {
    throw std::runtime_error(std::string("ICU has no transliterator ") + id + ": " +
                             u_errorName(status));
  }
  return made;
}

}  // namespace

struct Cp437Transliterator::Rules {
  std::unique_ptr<icu::Transliterator> composed = MadeTransliterator("NFC");
  std::unique_ptr<icu::Transliterator> toLatin = MadeTransliterator("Any-Latin");
  std::unique_ptr<icu::Transliterator> toPlain = MadeTransliterator("Latin-ASCII");
};

// Looks at code points as they stand, uncomposed: "e" followed by U+0301 gives true, though
// Transliterate composes it to "é" and reports no change.
bool LacksCp437Characters(std::string_view utf8) {
  if (IsAscii(utf8)) return false;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8SequenceLength(utf8.substr(i), &code);
    if (length != 0 && !HeldByCp437(code)) return true;
    // A length of 0 marks a malformed byte; stepping over it keeps the loop moving.
    i += length == 0 ? 1 : length;
  }
  return false;
}

Cp437Transliterator::Cp437Transliterator() : rules_(std::make_unique<Rules>()) {
  // Latin-ASCII changes only the letters and marks code page 437 has no byte for.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet lacking(icu::UnicodeString(u"[[:L:][:M:]]"), status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU knows no letters and marks");
  lacking.remove(0, 127);
  for (int byte = 1; byte < 256; ++byte) {
    lacking.remove(static_cast<UChar32>(Cp437ToUnicode(static_cast<std::uint8_t>(byte))));
  }
  lacking.freeze();
  // The transliterator takes ownership of its filter, so it gets a heap clone and not the local
  // set.
  rules_->toPlain->adoptFilter(lacking.clone());
}

// Defined here because unique_ptr can delete Rules only where the type is complete.
Cp437Transliterator::~Cp437Transliterator() = default;

Cp437Transliterator::Result Cp437Transliterator::Transliterate(std::string_view utf8) const {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  rules_->composed->transliterate(text);
  // Copied after NFC, so that composition alone does not count as a change.
  const icu::UnicodeString composed = text;
  rules_->toLatin->transliterate(text);
  rules_->toPlain->transliterate(text);
  Result result;
  text.toUTF8String(result.text);
  result.changed = text != composed;
  return result;
}

}  // namespace orbeck
