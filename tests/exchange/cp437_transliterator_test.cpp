#include "exchange/cp437_transliterator.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace orbeck {
namespace {

// ICU's own Any-Latin, the first of the two steps.
std::string IcuAnyLatin(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> latin(
      icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  latin->transliterate(text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Names of three scripts: ICU's Latin letters, then the letters code page 437 lacks as plain
// ones while those it has stay.
TEST(Cp437Transliterator, GivesIcusLatinWithTheLettersCodePage437LacksMadePlain) {
  const struct {
    std::string text;
    std::string icuLatin;  // what ICU's Any-Latin gives
    std::string result;
  } cases[] = {
      {"Анна Петрова", "Anna Petrova", "Anna Petrova"},
      {"Δημήτρης Παπαδόπουλος", "Dēmḗtrēs Papadópoulos", "Demetres Papadópoulos"},
      {"王小明", "wáng xiǎo míng", "wáng xiao míng"},
      {"Łódź Dvořák", "Łódź Dvořák", "Lódz Dvorák"},
  };
  const Cp437Transliterator transliterator;
  for (const auto& c : cases) {
    EXPECT_TRUE(LacksCp437Characters(c.text)) << c.text;
    EXPECT_EQ(IcuAnyLatin(c.text), c.icuLatin) << c.text;
    const Cp437Transliterator::Result result = transliterator.Transliterate(c.text);
    EXPECT_EQ(result.text, c.result) << c.text;
    EXPECT_TRUE(result.changed) << c.text;
    EXPECT_FALSE(LacksCp437Characters(result.text)) << c.text;
  }
}

// Text of code page 437's letters needs no transliteration; signs it lacks are left as they
// are, and a letter written with its accent apart is composed, which changes no letter.
TEST(Cp437Transliterator, LeavesSignsAndComposesAccents) {
  EXPECT_FALSE(LacksCp437Characters("Z\u00fcrich \u2554\u2557 \u00bd"));  // Zürich ╔╗ ½
  EXPECT_FALSE(LacksCp437Characters("Caf\xE9"));  // no UTF-8 character: not looked at
  const Cp437Transliterator transliterator;
  for (const auto& [text, result] :
       {std::pair<std::string, std::string>{"\u201cBo\u201d 5\u20ac", "\u201cBo\u201d 5\u20ac"},
        {"Cafe\u0301", "Caf\u00e9"}}) {
    EXPECT_TRUE(LacksCp437Characters(text)) << text;
    const Cp437Transliterator::Result latin = transliterator.Transliterate(text);
    EXPECT_EQ(latin.text, result) << text;
    EXPECT_FALSE(latin.changed) << text;
  }
}

}  // namespace
}  // namespace orbeck
