#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Code page 437 text in another codeset through a table of each byte's text there, made once by
// a CodesetConverter: code page 437 has one character per byte and the codesets text is written
// in have no shift states, so a text converts as its bytes do one by one. The bytes are those
// CodesetConverter(to, "IBM437").Convert gives, without a call of iconv for each text.
class Cp437ToCodeset {
 public:
  // to: iconv's name of the codeset. Throws std::invalid_argument as CodesetConverter does.
  explicit Cp437ToCodeset(std::string_view to);

  // Appends the text converted.
  void Append(std::string& out, std::string_view cp437) const;
  std::string Convert(std::string_view cp437) const;
  // Whether each byte 32 to 126 (printable ASCII) stands for itself in the codeset, so that a
  // text of such bytes converts to itself.
  bool KeepsPrintableAscii() const { return keepsPrintableAscii_; }

 private:
  // Byte b's text is bytes_ from start_[b] to start_[b + 1].
  std::array<std::uint16_t, 257> start_{};
  std::string bytes_;
  // Whether byte b's text is b itself: runs of such bytes are copied whole.
  std::array<bool, 256> itself_{};
  bool keepsPrintableAscii_ = false;
};

// Selects the user's locale (setlocale LC_ALL "") and returns its codeset as iconv names it
// ("UTF-8", "ANSI_X3.4-1968" for the C locale, "ISO-8859-1" …).
std::string UserLocaleCodeset();

// True when the codeset name is UTF-8, in any of its spellings.
bool IsUtf8Codeset(std::string_view codeset);

// Whether every byte of text is below 128: text that is the same in every codeset read or
// written. No early exit, so the compiler can take many bytes a step.
inline bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 128;
}

// Whether the byte continues a UTF-8 character (10xxxxxx): text is not cut before it.
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character text starts with (1 for a byte below 128), or
// 0 when it starts with none (a stray byte, an overlong form, a surrogate, a cut sequence).
// code, when given, is set to the character.
std::size_t Utf8SequenceLength(std::string_view text, char32_t* code = nullptr);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace orbeck
