#pragma once

#include <string>
#include <string_view>

#include "platform/text/cp437.h"

namespace orbeck {

// Text made safe to send to a terminal: no byte of it can start a control sequence (clear the
// screen, set the window title, reach the clipboard). Each control character is shown as the
// screen shows that byte: a C0 control or DEL as its code page 437 glyph (ESC as ←, BEL as •,
// DEL as ⌂) in UTF-8, or the same stand-in the screen uses in another codeset (o, ?, < ...).
// A C1 control (U+0080-U+009F in UTF-8, bytes 0x80-0x9F in an 8-bit codeset) and a byte that is
// not UTF-8 in a UTF-8 codeset show as ?. Every other character passes as it is.
class TerminalText {
 public:
  // codeset: iconv's name of the terminal's codeset, as UserLocaleCodeset gives it.
  explicit TerminalText(std::string_view codeset);

  // text is in the codeset.
  std::string Shown(std::string_view text) const;

 private:
  bool utf8_;
  GlyphTable glyphs_;
};

}  // namespace orbeck
