#pragma once

#include "core/command_loop.h"

namespace quirdal {

// Command M.
Continuation moveShip(Game& g);

}  // namespace quirdal
