#pragma once

#include "core/game_state.h"

namespace quirdal {

// Populates the quadrant the ship has just arrived in; the loop goes on at commandCycle.
void enterQuadrant(Game& g);

}  // namespace quirdal
