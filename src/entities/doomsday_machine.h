/*
 * Runs a whole passage; it does not return if Enterprise is met.
 */
#pragma once

#include "core/game_state.h"

namespace quirdal {

void doomsdayPassage(Game& g);

}  // namespace quirdal
