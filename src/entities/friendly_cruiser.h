/*
 * May place a Cruiser in an empty sector.
 */
#pragma once

#include "core/game_state.h"

namespace quirdal {

void cruiserArrival(Game& g);

}  // namespace quirdal
