#pragma once

#include <cstdint>

#include "console/console.h"

namespace quirdal {

// A check of where the voyage stands when the game asks for input: every cell of the
// screen with its colours, the cursor, the colours in force and the random generator's
// state. A replay that meets another check is not replaying the voyage the journal kept.
std::uint32_t voyageCheck(const Console& io);

}  // namespace quirdal
