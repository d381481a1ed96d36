#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/address_record.h"
#include "support/book_builder.h"

namespace orbeck::test {

// Random records whose bytes above 127 are code page 437's line, block and shading characters
// (B0 to DF) and the pairs of them that spell UTF-8 by chance: ╚╝ (C8 BC, "ȼ"), ├┤ (C3 B4,
// "ô"), █▒ (DB B1, "۱"), ▄░ (DC B0, "ܰ"), ├⌐ (C3 A9, "é"). with bytes from 128 to 255 as well
// when everyHighByte. The first record's last name starts with ╚╝, so no book of them is UTF-8
// of letters: ├⌐ alone would be (the ambiguity the .ASC's codeset rule leaves).
inline std::vector<AddressRecord> RandomHighByteBook(unsigned seed, int count,
                                                     bool everyHighByte = false) {
  std::mt19937 random(seed);
  const std::vector<std::string> pairs = {"\xC8\xBC", "\xC3\xB4", "\xDB\xB1", "\xDC\xB0",
                                          "\xC3\xA9"};
  auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  auto text = [&](int width) {
    std::string out;
    const int length = pick(0, width);
    while (static_cast<int>(out.size()) < length) {
      const int kind = pick(0, 9);
      if (kind < 4) {
        out += static_cast<char>(pick('a', 'z'));
      } else if (kind == 4) {
        out += ' ';
      } else if (kind < 7) {
        out += pairs[static_cast<std::size_t>(pick(0, 4))];
      } else {
        out += static_cast<char>(everyHighByte ? pick(128, 255) : pick(0xB0, 0xDF));
      }
    }
    out.resize(static_cast<std::size_t>(length));
    if (!out.empty() && (out.back() == ' ' || out.front() == ' ')) out.back() = out.front() = 'x';
    return out;
  };
  auto digits = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(pick('0', '9'));
    return out;
  };
  std::vector<AddressRecord> book;
  for (int i = 0; i < count; ++i) {
    std::string last = text(28);
    if (i == 0) last = "\xC8\xBC" + last;
    book.push_back(FilledRecord({{Field::category, text(30)},
                                 {Field::firstName, text(30)},
                                 {Field::lastName, last},
                                 {Field::middleInitial, text(1)},
                                 {Field::address, text(30)},
                                 {Field::city, text(30)},
                                 {Field::state, text(3)},
                                 {Field::zipCode, pick(0, 1) ? digits(9) : digits(5)},
                                 {Field::phone1, pick(0, 1) ? digits(10) : ""},
                                 {Field::phone2, pick(0, 1) ? digits(10) : "   " + digits(7)},
                                 {Field::comment1, text(35)},
                                 {Field::comment2, text(35)}}));
  }
  return book;
}

}  // namespace orbeck::test
