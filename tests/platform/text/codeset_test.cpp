#include "platform/text/codeset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbeck {
namespace {

TEST(CodesetConverter, Utf8ToCp437KeepsLettersAndTransliteratesTheRest) {
  const CodesetConverter toCp437("IBM437", "UTF-8");
  const struct {
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"Jos\xC3\xA9", "Jos\x82"},          // é
      {"Stra\xC3\x9F" "e", "Stra\xE1" "e"},  // ß
      {"5 \xE2\x82\xAC", "5 EUR"},         // €
      {"\xE2\x95\x94", "\xC9"},            // ╔
      {"plain", "plain"},
      {"bad \xFF byte", "bad ? byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(toCp437.Convert(c.utf8), c.cp437) << c.utf8;
}

TEST(CodesetConverter, Cp437ToLatin1KeepsSharedLetters) {
  const CodesetConverter toLatin1("ISO-8859-1", "IBM437");
  EXPECT_EQ(toLatin1.Convert("\x82\x81\x9C"), "\xE9\xFC\xA3");  // é ü £
  EXPECT_EQ(toLatin1.Convert("\xCD"), "?");                       // ═ has no Latin-1 form
}

TEST(CodesetConverter, TransliteratesLettersInTheCLocaleToo) {
  // The test process runs in the C locale, whose own rules would give "?" for each.
  const CodesetConverter toAscii("ANSI_X3.4-1968", "UTF-8");
  EXPECT_EQ(toAscii.Convert("Jos\u00e9 M\u00fcller"), "Jose Muller");
}

// The table gives iconv's bytes for every byte alone and for every pair of bytes in a row, in
// codesets that hold all, some or few of code page 437's characters.
TEST(Cp437ToCodeset, ConvertsAsTheConverterDoes) {
  std::string everyByte;
  std::string everyPair;
  for (int a = 0; a < 256; ++a) {
    everyByte += static_cast<char>(a);
    for (int b = 0; b < 256; ++b) {
      everyPair += static_cast<char>(a);
      everyPair += static_cast<char>(b);
    }
  }
  for (const char* codeset : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "KOI8-R", "CP1252"}) {
    const CodesetConverter converter(codeset, "IBM437");
    const Cp437ToCodeset table(codeset);
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      ASSERT_EQ(table.Convert(byte), converter.Convert(byte)) << codeset << " byte " << b;
    }
    EXPECT_EQ(table.Convert(everyByte), converter.Convert(everyByte)) << codeset;
    EXPECT_EQ(table.Convert(everyPair), converter.Convert(everyPair)) << codeset;
    std::string appended = "kept ";
    table.Append(appended, "Jos\x82 \xCD");
    EXPECT_EQ(appended, "kept " + converter.Convert("Jos\x82 \xCD")) << codeset;
    EXPECT_TRUE(table.KeepsPrintableAscii()) << codeset;
  }
  EXPECT_EQ(Cp437ToCodeset("UTF-8").Convert("Jos\x82 \xCD"), "Jos\xC3\xA9 \xE2\x95\x90");
}

TEST(Cp437ToCodeset, TellsACodesetThatChangesPrintableAscii) {
  // EBCDIC writes every letter as another byte.
  EXPECT_FALSE(Cp437ToCodeset("IBM037").KeepsPrintableAscii());
}

TEST(CodesetConverter, UnknownCodesetIsRefused) {
  EXPECT_THROW(CodesetConverter("NO-SUCH-CODESET", "UTF-8"), std::invalid_argument);
}

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(IsValidUtf8("ascii"));
  EXPECT_TRUE(IsValidUtf8("Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("Jos\x82"));          // a CP437 é
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));         // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));         // cut short
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(IsUtf8Codeset, KnowsTheSpellings) {
  EXPECT_TRUE(IsUtf8Codeset("UTF-8"));
  EXPECT_TRUE(IsUtf8Codeset("utf8"));
  EXPECT_FALSE(IsUtf8Codeset("ANSI_X3.4-1968"));
}

}  // namespace
}  // namespace orbeck
