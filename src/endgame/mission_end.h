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

// The free-memory figure goodbye shows.
float freeMemoryFigure();

}  // namespace quirdal
