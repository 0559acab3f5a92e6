#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command C.
void libraryComputer(Game& g);
void courseDirection(Game& g, float startRow, float startCol, float targetRow, float targetCol);

}  // namespace quirdal
