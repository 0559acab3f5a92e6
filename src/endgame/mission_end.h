#pragma once

#include "core/game_state.h"

namespace quirdal {

// Thrown by missionSummary on YES: the voyage loop starts a fresh voyage from the top,
// so the new mission never nests inside the old one's loop.
struct NewVoyage {};
// Thrown by goodbye: the program ends with this status.
struct ProgramExit {
    int status = 0;
};

enum class LeadingLine { With, Without };

[[noreturn]] void endDestroyed(Game& g, LeadingLine leading);
[[noreturn]] void endDeadInSpace(Game& g);
[[noreturn]] void endTimeOut(Game& g);
[[noreturn]] void endVictory(Game& g);
[[noreturn]] void missionSummary(Game& g);
[[noreturn]] void goodbye(Game& g);
// Command E: the mission is given up, then goodbye.
[[noreturn]] void abandonMission(Game& g);

// The mission's figures as its summary shows them (the rating divides by at least one
// stardate), with the way it ended.
MissionOutcome missionOutcome(const Game& g, MissionEnding ending);

// The free-memory figure goodbye shows.
float freeMemoryFigure();

}  // namespace quirdal
