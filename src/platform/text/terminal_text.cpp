#include "platform/text/terminal_text.h"

#include "platform/text/codeset.h"

namespace orbeck {
namespace {

bool IsC0OrDel(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace

// glyphs_ is chosen by reading utf8_, so utf8_ has to stay declared before it in the class.
TerminalText::TerminalText(std::string_view codeset)
    : utf8_(IsUtf8Codeset(codeset)), glyphs_(utf8_ ? Utf8Glyphs() : CodesetGlyphs(codeset, "")) {}

std::string TerminalText::Shown(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsC0OrDel(byte)) {
      out += glyphs_[byte].text;
      ++i;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else if (!utf8_) {
      out += byte < 0xA0 ? '?' : static_cast<char>(byte);
      ++i;
    } else if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length == 0) {
      // Only one byte is given up, so a character after a stray byte still shows: FF 41 gives ?A.
      out += '?';
      ++i;
    } else {
      // U+0080-U+009F, the C1 controls, are C2 80 to C2 9F.
      const bool c1 = byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      if (c1) {
        out += '?';
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
    }
  }
  return out;
}

}  // namespace orbeck
