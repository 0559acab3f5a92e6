#pragma once

#include "core/game_state.h"

namespace quirdal {

// Command T.
void fireTorpedoes(Game& g);
// What happens when a torpedo, the Romulan or the Doomsday Machine reaches (x, y).
// Returns whether the sector was occupied; does not return on a victory.
bool resolveImpact(Game& g, float x, float y, ImpactSource source);

}  // namespace quirdal
