#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbeck {

// Which bytes of text (at most 64) are blanks (32), as bits: bit i stands for text[i]. Given
// out, text is copied there on the way, each sixteen bytes loaded once for both.
//
// Printing trims a dozen fixed-width fields of every record, and the trim is most of its work.
// With SSE2 (every x86-64) sixteen bytes are compared at once and their results gathered into
// bits in one instruction, which plain code cannot say and the compiler does not find.
// Elsewhere, and for text shorter than 16 bytes, the bytes are looked at one by one.
template <bool kCopy>
std::uint64_t BlankBitsCopying(std::string_view text, [[maybe_unused]] char* out) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  if (text.size() >= 16) {
    const __m128i blanks = _mm_set1_epi8(' ');
    for (std::size_t at = 0; at < text.size(); at += 16) {
      // The last sixteen end at the end of text, overlapping the ones before them.
      const std::size_t start = at + 16 <= text.size() ? at : text.size() - 16;
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
      if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + start), bytes);
      bits |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks))))
              << start;
    }
    return bits;
  }
#endif
  for (std::size_t i = 0; i < text.size(); ++i) {
    if constexpr (kCopy) out[i] = text[i];
    bits |= static_cast<std::uint64_t>(text[i] == ' ') << i;
  }
  return bits;
}

inline std::uint64_t BlankBits(std::string_view text) {
  return BlankBitsCopying<false>(text, nullptr);
}
inline std::uint64_t CopyWithBlankBits(std::string_view text, char* out) {
  return BlankBitsCopying<true>(text, out);
}

}  // namespace orbeck
