#pragma once

#include "core/game_state.h"

namespace quirdal {

// The mission is over. Thrown by endMission at the moment its summary would follow, and
// caught by the voyage loop alone (game/), which reports the outcome, sums the mission up
// and asks for another voyage: whatever a command was doing ends where it stood.
struct MissionEnded {
    MissionEnding ending;
};

// Ends the mission from wherever a rule finds it over.
[[noreturn]] void endMission(MissionEnding ending);

enum class LeadingLine { With, Without };

// Each way the mission ends: its words, then endMission.
[[noreturn]] void endDestroyed(Game& g, LeadingLine leading);
[[noreturn]] void endTimeOut(Game& g);
[[noreturn]] void endVictory(Game& g);

// A ship dead in space: its line and cues come first, then the Klingons' last volley when
// any are in the quadrant (the caller's to fire), then endDeadInSpace, whose words depend on
// the volley: destroyed, or, for a ship that survived it, out of time.
enum class LastVolley { None, Fired };
void announceDeadInSpace(Game& g);
[[noreturn]] void endDeadInSpace(Game& g, LastVolley volley);

}  // namespace quirdal
