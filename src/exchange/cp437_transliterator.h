#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orbeck {

// Whether UTF-8 text holds a character code page 437 has no byte for: text that
// Cp437Transliterator changes. Bytes below 128 are held; a byte that begins no UTF-8 character
// is no character and is not looked at.
bool LacksCp437Characters(std::string_view utf8);

// Text of any script in the letters code page 437 holds, through ICU's transliterators: the
// text composed (NFC: a letter and its accent one character), then in Latin letters (ICU's
// Any-Latin: "Анна" is "Anna", "王小明" is "wáng xiǎo míng"), then each letter or mark of that
// which code page 437 lacks in its plain form (ICU's Latin-ASCII, kept to those: "xiǎo" is
// "xiao", "Łódź" is "Lódz", while the "á" of "wáng" stays). Signs code page 437 lacks (€, “)
// are left to the conversion to code page 437. Building one takes ICU's rules a good while:
// make one and use it for many texts.
class Cp437Transliterator {
 public:
  Cp437Transliterator();
  ~Cp437Transliterator();
  Cp437Transliterator(const Cp437Transliterator&) = delete;
  Cp437Transliterator& operator=(const Cp437Transliterator&) = delete;

  struct Result {
    std::string text;  // UTF-8
    bool changed = false;  // whether a letter changed, beyond the text's composition
  };
  Result Transliterate(std::string_view utf8) const;

 private:
  struct Rules;
  std::unique_ptr<Rules> rules_;
};

}  // namespace orbeck
