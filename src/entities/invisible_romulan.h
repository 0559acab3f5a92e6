/*
 * Plays one turn; it does not return if Enterprise is destroyed.
 */
#pragma once

#include "core/game_state.h"

namespace quirdal {

void romulanTurn(Game& g);

}  // namespace quirdal
