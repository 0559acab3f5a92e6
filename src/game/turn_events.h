#pragma once

#include "core/game_state.h"

namespace quirdal {

// A command cycle's turn: the status display and the events around it, in this order. The
// ship is destroyed once shields and energy together are below zero; the condition is
// found (docking refills the ship); with the short range sensors out their message ends
// the turn. Otherwise a Cruiser may arrive, so that the scan shows it; the scan and its
// panel; a ship without energy is dead in space, after the Klingons' last volley; and
// the Doomsday Machine has its chance.
void turnEvents(Game& g);

}  // namespace quirdal
