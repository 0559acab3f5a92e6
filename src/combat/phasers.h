#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command P.
void firePhasers(Game& g);
void destroyKlingon(Game& g, int slot);

}  // namespace quirdal
