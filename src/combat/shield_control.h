#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command X.
void shieldControl(Game& g);

}  // namespace quirdal
