/*
 * Checks the tables that say what a terminal is sent for each code page 437 byte. CodesetGlyphs
 * builds one from a codeset name and an acsc string; an entry is either text in that codeset or,
 * with lineDrawing set, a character of the terminal's line-drawing set. Chosen bytes are compared
 * first, then all 256 are held to the range a terminal can be sent.
 */
#include "platform/text/cp437.h"

#include <gtest/gtest.h>

namespace orbeck {
namespace {

// Pairs in terminfo's acsc form: the VT100 letter of a glyph, then the character this terminal
// wants for it. Here each letter stands for itself, and there is no pair for "0", the solid block.
constexpr const char* kVt100Acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TerminalGlyphs, EachCodesetGetsOnlyWhatItCanShow) {
  struct Row {
    std::uint8_t byte;
    const char* codeset;
    const char* acsc;
    const char* text;
    bool lineDrawing;
  };
  // Bytes recur under different settings to show the fallbacks: 0xcd is "q" with a line-drawing
  // set and "-" without, and 0x82 is E9 in Latin-1, "e" in ASCII and "?" in an unknown codeset.
  const Row rows[] = {
      {'A', "ANSI_X3.4-1968", kVt100Acsc, "A", false},
      {0xcd, "ANSI_X3.4-1968", kVt100Acsc, "q", true},   // ═ as the single line
      {0xba, "ANSI_X3.4-1968", kVt100Acsc, "x", true},   // ║
      {0xc9, "ISO-8859-1", kVt100Acsc, "l", true},       // ╔
      {0xb1, "ISO-8859-1", kVt100Acsc, "a", true},       // ▒ as the checkerboard
      {0xdb, "ISO-8859-1", kVt100Acsc, "#", false},      // █: this set has no solid block
      {0xdb, "ISO-8859-1", "00qq", "0", true},
      {0xcd, "ANSI_X3.4-1968", "", "-", false},          // no line-drawing set
      {0xba, "ANSI_X3.4-1968", "", "|", false},
      {0xc9, "ISO-8859-1", "", "+", false},
      {0xb1, "ISO-8859-1", "", "#", false},
      {0x82, "ISO-8859-1", kVt100Acsc, "\xe9", false},   // é in Latin-1
      {0x9c, "ISO-8859-1", kVt100Acsc, "\xa3", false},   // £
      {0x82, "ANSI_X3.4-1968", kVt100Acsc, "e", false},  // é transliterated
      {0x18, "ISO-8859-1", kVt100Acsc, "^", false},      // ↑
      {0x01, "ISO-8859-1", kVt100Acsc, "o", false},      // ☺, never Ctrl+A
      {0xe0, "ISO-8859-1", kVt100Acsc, "?", false},      // α: no nearer ASCII
      {0x00, "ISO-8859-1", kVt100Acsc, " ", false},
      {0xff, "ISO-8859-1", kVt100Acsc, "\xa0", false},   // no-break space
      {0x82, "NO-SUCH-CODESET", kVt100Acsc, "?", false},
  };
  for (const Row& row : rows) {
    GlyphTable table = CodesetGlyphs(row.codeset, row.acsc);
    EXPECT_EQ(table[row.byte].text, row.text) << "byte " << int(row.byte) << " in " << row.codeset;
    EXPECT_EQ(table[row.byte].lineDrawing, row.lineDrawing) << "byte " << int(row.byte);
  }
}

TEST(TerminalGlyphs, NoByteOutsideTheCodesetAndNoControl) {
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1"}) {
    for (const char* acsc : {kVt100Acsc, ""}) {
      GlyphTable table = CodesetGlyphs(codeset, acsc);
      for (int b = 0; b < 256; ++b) {
        // Has to stop the test on failure, since the next line reads the first character.
        ASSERT_EQ(table[b].text.size(), 1u) << "byte " << b;
        // Where char is signed, a byte such as 0xa0 would be negative and fail the range check.
        auto sent = static_cast<unsigned char>(table[b].text[0]);
        EXPECT_TRUE(sent >= 0x20 && sent != 0x7f && !(sent >= 0x80 && sent < 0xa0))
            << "byte " << b << " sent as " << int(sent);
        if (std::string_view(codeset) == "ANSI_X3.4-1968") {
          // Bytes from 0xa0 up pass the check above but are not ASCII.
          EXPECT_LT(sent, 0x80) << "byte " << b;
        }
      }
    }
  }
  GlyphTable utf8 = Utf8Glyphs();
  // UTF-8 holds the box character itself, so no switch to line drawing is needed.
  EXPECT_EQ(utf8[0xc9].text, "╔");
  EXPECT_FALSE(utf8[0xc9].lineDrawing);
}

}  // namespace
}  // namespace orbeck
