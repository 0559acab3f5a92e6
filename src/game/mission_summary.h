#pragma once

#include "core/game_state.h"

namespace quirdal {

// What the voyage loop does once a mission has ended: the outcome reported, then the
// summary and the voyage question (a mission given up with command E has neither). True
// when the player wants another voyage.
bool closeMission(Game& g, MissionEnding ending);

// The mission's figures as its summary shows them (the rating divides by at least one
// stardate), with the way it ended.
MissionOutcome missionOutcome(const Game& g, MissionEnding ending);

// The rating, the time and the score.
void missionSummary(Game& g);
// "Another voyage?" until the answer is YES (true) or NO (false), in any case.
bool anotherVoyage(Game& g);
// The farewell; the program ends after it, with status 0.
void goodbye(Game& g);

// The free-memory figure goodbye shows.
float freeMemoryFigure();

}  // namespace quirdal
