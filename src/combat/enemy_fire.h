#pragma once

#include "core/game_state.h"

namespace quirdal {

// Every live Klingon of the quadrant fires at the ship (and at the Cruiser). Never ends
// the mission itself: the caller tests the shields.
void klingonsFire(Game& g);

}  // namespace quirdal
