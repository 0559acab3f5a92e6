#include "engine/screen_cells.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quirdal {

namespace {

void splitPlain(const unsigned char* __restrict cells, std::uint8_t* __restrict characters,
                std::uint8_t* __restrict colours, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        characters[i] = cells[3 * i];
        colours[i] = static_cast<std::uint8_t>(cells[3 * i + 1] | cells[3 * i + 2] << 4);
    }
}

#if defined(__x86_64__)
// Sixteen cells at a time: their 48 bytes in three loads, each byte shuffled to its place in
// the characters, the foregrounds or the backgrounds (-1 places nothing).
__attribute__((target("ssse3"))) void splitSsse3(const unsigned char* cells,
                                                 std::uint8_t* characters, std::uint8_t* colours,
                                                 std::size_t count) {
    constexpr char no = -1;
    const __m128i charA = _mm_setr_epi8(0, 3, 6, 9, 12, 15, no, no, no, no, no, no, no, no, no, no);
    const __m128i charB =
        _mm_setr_epi8(no, no, no, no, no, no, 2, 5, 8, 11, 14, no, no, no, no, no);
    const __m128i charC =
        _mm_setr_epi8(no, no, no, no, no, no, no, no, no, no, no, 1, 4, 7, 10, 13);
    const __m128i fgA = _mm_setr_epi8(1, 4, 7, 10, 13, no, no, no, no, no, no, no, no, no, no, no);
    const __m128i fgB = _mm_setr_epi8(no, no, no, no, no, 0, 3, 6, 9, 12, 15, no, no, no, no, no);
    const __m128i fgC = _mm_setr_epi8(no, no, no, no, no, no, no, no, no, no, no, 2, 5, 8, 11, 14);
    const __m128i bgA = _mm_setr_epi8(2, 5, 8, 11, 14, no, no, no, no, no, no, no, no, no, no, no);
    const __m128i bgB = _mm_setr_epi8(no, no, no, no, no, 1, 4, 7, 10, 13, no, no, no, no, no, no);
    const __m128i bgC = _mm_setr_epi8(no, no, no, no, no, no, no, no, no, no, 0, 3, 6, 9, 12, 15);
    const __m128i nibble = _mm_set1_epi8(0x0f);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(cells + 3 * i);
        const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1),
                      c = _mm_loadu_si128(at + 2);
        const __m128i ch =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, charA), _mm_shuffle_epi8(b, charB)),
                         _mm_shuffle_epi8(c, charC));
        const __m128i fg =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, fgA), _mm_shuffle_epi8(b, fgB)),
                         _mm_shuffle_epi8(c, fgC));
        const __m128i bg =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, bgA), _mm_shuffle_epi8(b, bgB)),
                         _mm_shuffle_epi8(c, bgC));
        // A background's low four bits are all a colour byte holds of it: shifted by four within
        // 16-bit lanes, nothing crosses into the next byte.
        const __m128i colour = _mm_or_si128(fg, _mm_slli_epi16(_mm_and_si128(bg, nibble), 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(characters + i), ch);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + i), colour);
    }
    splitPlain(cells + 3 * i, characters + i, colours + i, count - i);
}
#endif

}  // namespace

void splitCells(const unsigned char* __restrict cells, std::uint8_t* __restrict characters,
                std::uint8_t* __restrict colours, std::size_t count) {
#if defined(__x86_64__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) return splitSsse3(cells, characters, colours, count);
#endif
    splitPlain(cells, characters, colours, count);
}

}  // namespace quirdal
