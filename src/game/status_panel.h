#pragma once

#include "core/game_state.h"

namespace quirdal {

// The status display, in two parts around the Cruiser's arrival (see game/turn_events.h).
// First the condition (docking beside a starbase refills the ship) and, with the short
// range sensors out, their message in place of the scan: true when the scan can be drawn.
bool reportCondition(Game& g);
void evaluateCondition(Game& g);
// Then the short range scan with the status panel beside it.
void drawStatusPanel(Game& g);

}  // namespace quirdal
