#include "engine/screen_cells.h"

namespace quirdal {

// Built for SSSE3 beside the plain build, the one the processor runs chosen as the program
// loads: the three-byte cells take byte shuffles to pull apart, which only SSSE3 has. A
// sanitizer's build keeps the plain one (the choice is made before the sanitizer starts).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRDAL_PLAIN_CELLS 1
#endif
#endif
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(QUIRDAL_PLAIN_CELLS)
__attribute__((target_clones("ssse3", "default")))
#endif
void splitCells(const unsigned char* __restrict cells, std::uint8_t* __restrict characters,
                std::uint8_t* __restrict colours, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        characters[i] = cells[3 * i];
        colours[i] = static_cast<std::uint8_t>(cells[3 * i + 1] | cells[3 * i + 2] << 4);
    }
}

}  // namespace quirdal
