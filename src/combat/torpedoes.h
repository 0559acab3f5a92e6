#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command T.
void fireTorpedoes(Game& g);

}  // namespace quirdal
