/*
 * Does nothing unless a Death Planet is present.
 */
#pragma once

#include "core/game_state.h"

namespace quirdal {

void deathPlanetDrain(Game& g);

}  // namespace quirdal
