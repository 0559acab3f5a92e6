#pragma once

#include "core/game_state.h"

namespace quirdal {

// The course compass at the right of the screen, above the cursor's row.
void showDirections(Game& g);

}  // namespace quirdal
