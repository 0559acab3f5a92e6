#pragma once

#include "core/continuation.h"
#include "core/game_state.h"

namespace quirdal {

// The whole run: start-up, then voyage after voyage until goodbye or end of input.
// Returns the program's exit status.
int runProgram(Game& g);
// The same run taken up in a mission under way, its command loop entered at `at` (a voyage
// kept as it stood at a command prompt goes on from Continuation::CommandPrompt).
int runProgramFrom(Game& g, Continuation at);

// The start of a voyage: title screen, key wait, instructions, skill, galaxy, briefing.
// The caller enters the first quadrant.
void newGame(Game& g);
void titleScreen(Game& g);
void keyWait(Game& g);
void chooseSkill(Game& g);
void setMissionValues(Game& g);
void generateGalaxy(Game& g);
void briefing(Game& g);

}  // namespace quirdal
