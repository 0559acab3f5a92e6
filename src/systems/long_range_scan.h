#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command L.
void longRangeScan(Game& g);

}  // namespace quirdal
