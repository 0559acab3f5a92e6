#pragma once

#include <cstddef>
#include <cstdint>

namespace quirdal {

// `count` cells as the screen stores them (a character's byte, then its foreground's and its
// background's) split into the characters and the colours (fg | bg << 4). The observations
// of every step pass through here, so it is built to use the vector instructions the
// processor has.
void splitCells(const unsigned char* cells, std::uint8_t* characters, std::uint8_t* colours,
                std::size_t count);

}  // namespace quirdal
