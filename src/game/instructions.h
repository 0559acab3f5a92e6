#pragma once

#include "core/game_state.h"

namespace quirdal {

// Offers the instructions file and pages through it, 20 lines at a time.
void offerInstructions(Game& g);

}  // namespace quirdal
