#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command I.
void idleInSpace(Game& g);

}  // namespace quirdal
