#pragma once

#include "core/game_state.h"

namespace quirdal {

void printDeviceName(Game& g, int device);
void repairAfterMove(Game& g);
void damageControlEvent(Game& g);
void repairWhileIdle(Game& g, float period);
// Command D.
void damageControlReport(Game& g);

}  // namespace quirdal
