/*
 * Maps code page 437 bytes to characters and back, and builds the 256-entry tables that say what a
 * terminal is sent for each byte. Cp437ToUnicode is the base: the UTF-8 text, both glyph tables
 * and the reverse lookup are derived from it, so a change in kLow or kHigh reaches them all. For a
 * codeset other than UTF-8, a glyph goes through a chain of fallbacks that ends in '?', which
 * keeps each entry to one byte. UpperCp437 stands apart and works on the bytes themselves.
 */
#include "platform/text/cp437.h"

#include <array>
#include <stdexcept>
#include <unordered_map>

#include "platform/text/codeset.h"

namespace orbeck {
namespace {

// Bytes 0-31 and 127-255; 32-126 are ASCII. Byte 0 is drawn as a blank.
constexpr std::array<char32_t, 32> kLow = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Indexed by byte - 127, so the order is the data: byte 0xC4 (196) reads entry 69, U+2500. An
// entry added or dropped would shift every later one.
constexpr std::array<char32_t, 129> kHigh = {
    U'\u2302',  // 127
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

// Writes one to three bytes, enough because the two tables hold nothing above U+FFFF; a larger
// code would need a four-byte form. U+00E9 becomes C3 A9, and U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The VT100 line-drawing character of each box-drawing and block glyph, and the ASCII that
// stands for it where the terminal has no line-drawing set.
struct LineGlyph {
  char32_t glyph;
  // The key looked up in acsc, not necessarily the byte the terminal is sent.
  char vt100;
  char ascii;
};
constexpr LineGlyph kLineGlyphs[] = {
    {U'\u2500', 'q', '-'}, {U'\u2550', 'q', '-'},  // ─ ═
    {U'\u2502', 'x', '|'}, {U'\u2551', 'x', '|'},  // │ ║
    {U'\u250C', 'l', '+'}, {U'\u2554', 'l', '+'}, {U'\u2552', 'l', '+'}, {U'\u2553', 'l', '+'},
    {U'\u2510', 'k', '+'}, {U'\u2557', 'k', '+'}, {U'\u2555', 'k', '+'}, {U'\u2556', 'k', '+'},
    {U'\u2514', 'm', '+'}, {U'\u255A', 'm', '+'}, {U'\u2558', 'm', '+'}, {U'\u2559', 'm', '+'},
    {U'\u2518', 'j', '+'}, {U'\u255D', 'j', '+'}, {U'\u255B', 'j', '+'}, {U'\u255C', 'j', '+'},
    {U'\u251C', 't', '+'}, {U'\u2560', 't', '+'}, {U'\u255E', 't', '+'}, {U'\u255F', 't', '+'},
    {U'\u2524', 'u', '+'}, {U'\u2563', 'u', '+'}, {U'\u2561', 'u', '+'}, {U'\u2562', 'u', '+'},
    {U'\u252C', 'w', '+'}, {U'\u2566', 'w', '+'}, {U'\u2564', 'w', '+'}, {U'\u2565', 'w', '+'},
    {U'\u2534', 'v', '+'}, {U'\u2569', 'v', '+'}, {U'\u2567', 'v', '+'}, {U'\u2568', 'v', '+'},
    {U'\u253C', 'n', '+'}, {U'\u256C', 'n', '+'}, {U'\u256A', 'n', '+'}, {U'\u256B', 'n', '+'},
    {U'\u2591', 'a', '#'}, {U'\u2592', 'a', '#'}, {U'\u2593', 'a', '#'},  // ░ ▒ ▓
    {U'\u2588', '0', '#'}, {U'\u2584', '0', '#'}, {U'\u2580', '0', '#'},  // █ ▄ ▀
    {U'\u258C', '0', '#'}, {U'\u2590', '0', '#'}, {U'\u25A0', '0', '#'},  // ▌ ▐ ■
};

// The nearest ASCII of the other glyphs that no codeset but UTF-8 is likely to have.
struct AsciiGlyph {
  char32_t glyph;
  char ascii;
};
// Consulted only after conversion to the codeset has failed to give one printable byte, so a
// codeset that has one of these characters keeps its own.
constexpr AsciiGlyph kAsciiGlyphs[] = {
    {U'\u2191', '^'}, {U'\u25B2', '^'}, {U'\u2193', 'v'}, {U'\u25BC', 'v'},
    {U'\u2190', '<'}, {U'\u25C4', '<'}, {U'\u2192', '>'}, {U'\u25BA', '>'},
    {U'\u2195', '|'}, {U'\u2194', '-'}, {U'\u2022', 'o'}, {U'\u25CB', 'o'},
    {U'\u25D8', 'o'}, {U'\u25D9', 'o'}, {U'\u263A', 'o'}, {U'\u263B', 'o'},
};

// One printable byte of a single-byte codeset: not a C0 or C1 control.
bool IsPrintableByte(const std::string& text) {
  // A longer text, such as a transliteration to several letters or a multibyte character, is
  // refused because a table entry here must be a single byte.
  if (text.size() != 1) return false;
  auto byte = static_cast<unsigned char>(text[0]);
  return byte >= 0x20 && byte != 0x7f && (byte < 0x80 || byte >= 0xa0);
}

std::string Char(char c) { return std::string(1, c); }

}  // namespace

GlyphTable Utf8Glyphs() {
  GlyphTable table;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) table[b].text = Cp437ToUtf8(static_cast<std::uint8_t>(b));
  return table;
}

GlyphTable CodesetGlyphs(std::string_view codeset, std::string_view acsc) {
  // acsc is a list of pairs: a VT100 line-drawing character, then what this terminal sends for it.
  auto lineDrawing = [acsc](char vt100) -> std::optional<char> {
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
      if (acsc[i] == vt100) return acsc[i + 1];
    }
    return std::nullopt;
  };
  // Stays empty when the codeset is unknown; glyphOf then skips the conversion step and uses the
  // tables alone.
  std::optional<CodesetConverter> converter;
  try {
    converter.emplace(codeset, "UTF-8");
  } catch (const std::invalid_argument&) {
    // A codeset iconv does not know: ASCII is all that can be trusted.
  }
  // The order of the steps decides the result: ASCII, line drawing, conversion, nearest ASCII,
  // '?'. Line glyphs come before conversion, so they never depend on how iconv would transliterate
  // them.
  auto glyphOf = [&](std::uint8_t byte) -> TerminalGlyph {
    const char32_t glyph = Cp437ToUnicode(byte);
    // Tests the character, not the byte: byte 0 maps to U+0020 and leaves here as a blank, while
    // bytes 1 to 31 and 127 map to symbols and go on, so no control byte reaches the terminal.
    if (glyph >= 0x20 && glyph < 0x7f) return {Char(static_cast<char>(glyph))};
    for (const LineGlyph& entry : kLineGlyphs) {
      if (entry.glyph != glyph) continue;
      // The true sets this byte apart from ordinary text: an acsc byte shows the line glyph only
      // while the terminal's line-drawing set is switched on.
      if (std::optional<char> own = lineDrawing(entry.vt100)) return {Char(*own), true};
      return {Char(entry.ascii)};
    }
    if (converter) {
      std::string converted = converter->Convert(Cp437ToUtf8(byte));
      // A real '?' has already returned as ASCII, so "?" here can only mean that the converter
      // found no form, and the next table gets its turn. For byte 0x82 (é), ISO-8859-1 gives the
      // single byte E9, which is accepted.
      if (converted != "?" && IsPrintableByte(converted)) return {converted};
    }
    for (const AsciiGlyph& entry : kAsciiGlyphs) {
      if (entry.glyph == glyph) return {Char(entry.ascii)};
    }
    return {Char('?')};
  };
  GlyphTable table;
  for (int b = 0; b < 256; ++b) table[b] = glyphOf(static_cast<std::uint8_t>(b));
  return table;
}

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  // Byte 127 lands on entry 0, the house U+2302, rather than the ASCII delete control.
  return kHigh[byte - 127];
}

std::string Cp437ToUtf8(std::uint8_t byte) {
  std::string out;
  AppendUtf8(out, Cp437ToUnicode(byte));
  return out;
}

// Works byte for byte, so the length never changes. A letter whose capital the code page lacks,
// such as 0x8A (è), is left as it is.
std::string UpperCp437(std::string_view text) {
  // The pairs of letters code page 437 has both cases of, above 127.
  static constexpr std::array<std::pair<unsigned char, unsigned char>, 10> kPairs = {{
      {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8},
  }};
  std::string upper(text);
  for (char& c : upper) {
    // Unsigned, because where char is signed 0x82 would be negative and match no pair. It also
    // keeps the original value, so the pairs are compared with what was read, not with a letter
    // just raised.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 'a' + 'A');
    for (auto [lower, capital] : kPairs) {
      if (byte == lower) c = static_cast<char>(capital);
    }
  }
  return upper;
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t code) {
  // The reverse table is derived from the forward one; byte 0 and its blank are left out so
  // that a typed blank is 32.
  static const std::unordered_map<char32_t, std::uint8_t> reverse = [] {
    std::unordered_map<char32_t, std::uint8_t> map;
    // Counting down lets the lowest byte win should a character occur twice. Byte 0 would be
    // written last and take U+0020 away from 32, hence the stop at 1.
    for (int b = 255; b >= 1; --b) map[Cp437ToUnicode(static_cast<std::uint8_t>(b))] =
        static_cast<std::uint8_t>(b);
    return map;
  }();
  auto it = reverse.find(code);
  // Nothing is approximated here: a character outside the code page gives nullopt, and the caller
  // decides what to do with it.
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

}  // namespace orbeck
