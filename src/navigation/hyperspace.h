#pragma once

#include "core/continuation.h"
#include "core/game_state.h"

namespace quirdal {

// Command H.
Continuation hyperspaceJump(Game& g);

}  // namespace quirdal
