/*
 * Runs one turn's events in a fixed order, stopping early when the scan cannot be drawn.
 */
#include "game/turn_events.h"

#include "combat/enemy_fire.h"
#include "endgame/mission_end.h"
#include "entities/doomsday_machine.h"
#include "entities/friendly_cruiser.h"
#include "game/status_panel.h"

namespace quirdal {

namespace {

[[noreturn]] void deadInSpace(Game& g) {
    announceDeadInSpace(g);
    // This call must not return: with no Klingons here there is no volley to fire, and the mission
    // ends at once.
    if (g.klingonsInQuadrant <= 0) endDeadInSpace(g, LastVolley::None);
    klingonsFire(g);
    endDeadInSpace(g, LastVolley::Fired);
}

void doomsdayRoll(Game& g) {
    if (g.io.nextFraction() <= 0.05f) doomsdayPassage(g);
}

}  // namespace

void turnEvents(Game& g) {
    if (g.shields + g.energy < 0) endDestroyed(g, LeadingLine::With);
    if (!reportCondition(g)) return;
    cruiserArrival(g);
    drawStatusPanel(g);
    if (g.energy < 1) deadInSpace(g);
    doomsdayRoll(g);
}

}  // namespace quirdal
