#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbeck {

// The standard Unicode glyph of each code page 437 byte; bytes 1-31 and 127 are the PC's
// graphic symbols (☺ ♥ ► ⌂ ...), byte 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The UTF-8 text of one byte.
std::string Cp437ToUtf8(std::uint8_t byte);

// The code page 437 byte of a Unicode character, when it has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code);

// The text with each letter that has an upper-case form in code page 437 as that form: a to z,
// and ç ü é ä å æ ö ñ σ φ as Ç Ü É Ä Å Æ Ö Ñ Σ Φ.
std::string UpperCp437(std::string_view text);

// How a terminal shows one code page 437 byte: the text to send, in the terminal's codeset, and
// whether that text is a character of the terminal's line-drawing set (sent between the
// terminal's switch into that set and back).
struct TerminalGlyph {
  std::string text;
  bool lineDrawing = false;
};
using GlyphTable = std::array<TerminalGlyph, 256>;

// For a UTF-8 terminal: each byte's standard glyph, as Cp437ToUtf8.
GlyphTable Utf8Glyphs();

// For a terminal in any other codeset (iconv's name for it), every text one character that the
// codeset can show:
// - the box-drawing and block glyphs through the terminal's line-drawing set, when acsc (its
//   terminfo map from the VT100 line-drawing characters to its own) has them; double lines as
//   single ones, every shade and block as the VT100's checkerboard or solid block;
// - the other glyphs the codeset has (é, ü, £ ... in Latin-1) as the codeset's own byte, found
//   by iconv with transliteration, as long as that gives one printable byte;
// - the rest as the nearest ASCII: lines as - | +, shades and blocks as #, arrows and pointers
//   as ^ v < >, anything else as ?.
GlyphTable CodesetGlyphs(std::string_view codeset, std::string_view acsc);

}  // namespace orbeck
