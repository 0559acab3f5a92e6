#pragma once

#include "core/continuation.h"
#include "core/game_state.h"

namespace quirdal {

// Command M.
Continuation moveShip(Game& g);

}  // namespace quirdal
