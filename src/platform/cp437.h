#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbeck {

// The standard Unicode glyph of each code page 437 byte; bytes 1-31 and 127 are the PC's
// graphic symbols (☺ ♥ ► ⌂ ...), byte 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The UTF-8 text of one byte, and of a whole string of bytes.
std::string Cp437ToUtf8(std::uint8_t byte);
std::string Cp437ToUtf8(std::string_view bytes);

// The code page 437 byte of a Unicode character, when it has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code);

}  // namespace orbeck
