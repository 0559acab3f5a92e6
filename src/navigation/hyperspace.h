#pragma once

#include "core/command_loop.h"

namespace quirdal {

// Command H.
Continuation hyperspaceJump(Game& g);

}  // namespace quirdal
