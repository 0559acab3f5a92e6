/*
 * Splits three-byte cells into an array of characters and an array of packed colours, using the
 * widest of three routines the processor can run. The choice is made once and kept for later
 * calls. Each vector routine takes whole blocks and hands the cells left over to the next narrower
 * one, ending in a plain loop, so a count need not be a multiple of the block size. The three must
 * give the same bytes for the same cells: a change to the packing has to be made in each.
 */
#include "engine/screen_cells.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quirdal {

namespace {

// Also finishes the tail of the vector routines, where count may be 0 and nothing is touched.
void splitPlain(const unsigned char* __restrict cells, std::uint8_t* __restrict characters,
                std::uint8_t* __restrict colours, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        characters[i] = cells[3 * i];
        // The cast drops what the shift pushes past bit 7, so only a background's low four bits
        // count, while the foreground goes in whole: foreground 7 on background 1 gives 7 | 16 =
        // 23.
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
    // Characters lie at bytes 0, 3, 6 and so on of the 48. Cell 5's is byte 15, the last of load
    // a; cell 6's is byte 18, which is byte 2 of load b, so charB has its 2 in place 6.
    const __m128i charA = _mm_setr_epi8(0, 3, 6, 9, 12, 15, no, no, no, no, no, no, no, no, no, no);
    const __m128i charB =
        _mm_setr_epi8(no, no, no, no, no, no, 2, 5, 8, 11, 14, no, no, no, no, no);
    const __m128i charC =
        _mm_setr_epi8(no, no, no, no, no, no, no, no, no, no, no, 1, 4, 7, 10, 13);
    const __m128i fgA = _mm_setr_epi8(1, 4, 7, 10, 13, no, no, no, no, no, no, no, no, no, no, no);
    const __m128i fgB = _mm_setr_epi8(no, no, no, no, no, 0, 3, 6, 9, 12, 15, no, no, no, no, no);
    const __m128i fgC = _mm_setr_epi8(no, no, no, no, no, no, no, no, no, no, no, 2, 5, 8, 11, 14);
    // Backgrounds start two bytes in, so the loads change over at other cells: cell 10's is byte
    // 32, byte 0 of load c.
    const __m128i bgA = _mm_setr_epi8(2, 5, 8, 11, 14, no, no, no, no, no, no, no, no, no, no, no);
    const __m128i bgB = _mm_setr_epi8(no, no, no, no, no, 1, 4, 7, 10, 13, no, no, no, no, no, no);
    const __m128i bgC = _mm_setr_epi8(no, no, no, no, no, no, no, no, no, no, 0, 3, 6, 9, 12, 15);
    const __m128i nibble = _mm_set1_epi8(0x0f);
    std::size_t i = 0;
    // A block needs all sixteen cells, so the three loads never read past the last cell.
    for (; i + 16 <= count; i += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(cells + 3 * i);
        const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1),
                      c = _mm_loadu_si128(at + 2);
        // For each place just one of the three masks names a byte and the other shuffles give zero
        // there, so OR joins them without mixing.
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

// Sixty-four cells at a time where the processor permutes bytes across a whole vector: their
// 192 bytes in three loads, each byte picked out of two of them at once.
struct Picks {
    // Where cell i's byte `offset` lies in the first two loads, and in the last two.
    static constexpr std::array<std::array<char, 64>, 2> of(int offset) {
        // An index counts over two loads as one run of 128 bytes, so it fits a signed char: the
        // last background, byte 191, becomes 127 in the second table. A 0 fills the places a table
        // cannot reach, and pick() must take the other table's byte there.
        std::array<std::array<char, 64>, 2> picks{};
        for (int i = 0; i < 64; ++i) {
            picks[0][i] = static_cast<char>(3 * i + offset < 128 ? 3 * i + offset : 0);
            picks[1][i] = static_cast<char>(3 * i + offset >= 64 ? 3 * i + offset - 64 : 0);
        }
        return picks;
    }
    // The cells whose byte `offset` lies past the first two loads.
    static constexpr unsigned long long later(int offset) {
        // Bit i stands for cell i. For backgrounds the first bit set is 42, as 3 * 42 + 2 = 128;
        // for characters it is 43.
        unsigned long long mask = 0;
        for (int i = 0; i < 64; ++i)
            if (3 * i + offset >= 128) mask |= 1ull << i;
        return mask;
    }
};

using BytePicks = std::array<std::array<char, 64>, 2>;

// One permutation reaches 128 of the 192 bytes, so each place is looked up in a with b and again
// in b with c, and `later` chooses between the two. The tables and `later` must be made for the
// same offset.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i pick(const BytePicks& picks,
                                                                           unsigned long long later,
                                                                           __m512i a, __m512i b,
                                                                           __m512i c) {
    const __m512i early = _mm512_permutex2var_epi8(a, _mm512_loadu_si512(picks[0].data()), b);
    const __m512i late = _mm512_permutex2var_epi8(b, _mm512_loadu_si512(picks[1].data()), c);
    return _mm512_mask_blend_epi8(later, early, late);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void splitWide(const unsigned char* cells,
                                                                      std::uint8_t* characters,
                                                                      std::uint8_t* colours,
                                                                      std::size_t count) {
    static constexpr BytePicks charPicks = Picks::of(0), fgPicks = Picks::of(1),
                               bgPicks = Picks::of(2);
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const unsigned char* at = cells + 3 * i;
        const __m512i a = _mm512_loadu_si512(at), b = _mm512_loadu_si512(at + 64),
                      c = _mm512_loadu_si512(at + 128);
        const __m512i ch = pick(charPicks, Picks::later(0), a, b, c);
        const __m512i fg = pick(fgPicks, Picks::later(1), a, b, c);
        const __m512i bg = pick(bgPicks, Picks::later(2), a, b, c);
        const __m512i colour =
            _mm512_or_si512(fg, _mm512_slli_epi16(_mm512_and_si512(bg, nibble), 4));
        _mm512_storeu_si512(characters + i, ch);
        _mm512_storeu_si512(colours + i, colour);
    }
    // A screen of 2000 cells makes 31 blocks above and leaves 16, one block for splitSsse3.
    splitSsse3(cells + 3 * i, characters + i, colours + i, count - i);
}
#endif

}  // namespace

void splitCells(const unsigned char* __restrict cells, std::uint8_t* __restrict characters,
                std::uint8_t* __restrict colours, std::size_t count) {
#if defined(__x86_64__)
    // Worked out on the first call, and only once even when threads arrive together. A vector
    // routine entered without its test would stop the program on a processor lacking its
    // instructions.
    static const int widest =
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") ? 2
        : __builtin_cpu_supports("ssse3")                                          ? 1
                                                                                   : 0;
    if (widest == 2) return splitWide(cells, characters, colours, count);
    if (widest == 1) return splitSsse3(cells, characters, colours, count);
#endif
    splitPlain(cells, characters, colours, count);
}

}  // namespace quirdal
