#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command T, once the compass is drawn (the command loop draws it first).
void fireTorpedoes(Game& g);

}  // namespace quirdal
