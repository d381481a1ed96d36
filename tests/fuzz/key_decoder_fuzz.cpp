// The key decoder: the keys a byte stream gives must not depend on how the bytes are split
// into reads, nor on short quiet spells between the reads (shorter than the Esc delay), and
// every key is a character code or minus a scan code.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_codes.h"
#include "platform/keys/key_decoder.h"

namespace {

// Key strings of a terminal's own entry beside the built-in table: ones the table reads
// otherwise (cons25's F1 and F4), one it does not know (ansi's Insert), one that begins another.
const std::vector<orbeck::TerminalKey> kTerminalKeys = {
    {"\x1b[M", orbeck::key::F(1)}, {"\x1b[P", orbeck::key::F(4)}, {"\x1b[L", orbeck::key::kIns},
    {"\x1bu", orbeck::key::F(2)},  {"\x1bu\r", orbeck::key::F(3)},
};

// Feeds the bytes in reads whose lengths (1 to 8) and quiet spells come from a small
// generator seeded by the input, and returns every key, the held bytes flushed at the end.
std::vector<int> Decode(std::string_view bytes, unsigned char erase, unsigned seed) {
  orbeck::KeyDecoder decoder(erase, orbeck::KeyDecoder::kEscDelayMs, kTerminalKeys);
  std::vector<int> keys;
  auto takeKeys = [&] {
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  };
  unsigned state = seed;
  while (!bytes.empty()) {
    state = state * 1103515245u + 12345u;
    std::size_t length = std::min<std::size_t>(1 + (state >> 16) % 8, bytes.size());
    decoder.Add(bytes.substr(0, length));
    bytes.remove_prefix(length);
    takeKeys();
    if ((state >> 8) % 3 == 0) {
      decoder.Idle(static_cast<int>((state >> 20) % orbeck::KeyDecoder::kEscDelayMs));
      takeKeys();
    }
  }
  decoder.Idle(orbeck::KeyDecoder::kEscDelayMs);
  takeKeys();
  FUZZ_CHECK(!decoder.HasPartial());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the terminal's erase character, the second seeds the split.
  const unsigned char erase = (data[0] & 1) != 0 ? 8 : 127;
  const unsigned seed = data[1] | 1u;
  const std::string_view bytes = orbeck::fuzz::AsText(data + 2, size - 2);

  orbeck::KeyDecoder whole(erase, orbeck::KeyDecoder::kEscDelayMs, kTerminalKeys);
  whole.Add(bytes);
  whole.Idle(orbeck::KeyDecoder::kEscDelayMs);
  std::vector<int> keys;
  while (whole.HasKey()) keys.push_back(whole.TakeKey());

  for (int key : keys) FUZZ_CHECK(key >= -255 && key <= 255);
  FUZZ_CHECK(Decode(bytes, erase, seed) == keys);
  return 0;
}
