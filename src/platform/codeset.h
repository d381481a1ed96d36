#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orbeck {

// Conversion of text between two codesets through the C library's iconv, with
// transliteration: a character the target lacks becomes its nearest form ("EUR" for €, "e"
// for é), or '?' when it has none, by the same rules whatever the user's locale. A byte
// sequence that is not valid in the source codeset becomes '?' too, so Convert never fails on
// input. Codeset names are iconv's ("UTF-8", "IBM437", "ISO-8859-1"). Throws
// std::invalid_argument when the C library cannot convert between the two codesets at all.
class CodesetConverter {
 public:
  CodesetConverter(std::string_view to, std::string_view from);
  ~CodesetConverter();
  CodesetConverter(CodesetConverter&&) noexcept;
  CodesetConverter& operator=(CodesetConverter&&) noexcept;

  std::string Convert(std::string_view text) const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Selects the user's locale (setlocale LC_ALL "") and returns its codeset as iconv names it
// ("UTF-8", "ANSI_X3.4-1968" for the C locale, "ISO-8859-1" …).
std::string UserLocaleCodeset();

// True when the codeset name is UTF-8, in any of its spellings.
bool IsUtf8Codeset(std::string_view codeset);

// Whether the byte continues a UTF-8 character (10xxxxxx): text is not cut before it.
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character text starts with (1 for a byte below 128), or
// 0 when it starts with none (a stray byte, an overlong form, a surrogate, a cut sequence).
// code, when given, is set to the character.
std::size_t Utf8SequenceLength(std::string_view text, char32_t* code = nullptr);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace orbeck
