#pragma once

#include "core/game_state.h"

namespace quirdal {

// Condition, docking, the short-range scan with the status panel, the dead-in-space test
// and the Doomsday Machine's chance.
void statusDisplay(Game& g);
void evaluateCondition(Game& g);
void drawStatusPanel(Game& g);

}  // namespace quirdal
