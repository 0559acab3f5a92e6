#pragma once

#include "core/game_state.h"

namespace quirdal {

// What happens when a torpedo, the Romulan or the Doomsday Machine reaches (x, y): the
// first object there is destroyed (the Death Planet may survive a torpedo). Returns
// whether the sector was occupied; does not return when it wins the mission.
bool resolveImpact(Game& g, float x, float y, ImpactSource source);

}  // namespace quirdal
