#pragma once

#include "core/continuation.h"
#include "core/game_state.h"

namespace quirdal {

// Runs a mission's loop from the given entry until the mission ends (MissionEnded unwinds past
// it). Iterative: no command calls the loop again, so the stack stays flat.
[[noreturn]] void runCommandLoop(Game& g, Continuation next);

// The turn's events with the status display, then the prompt.
Continuation commandCycle(Game& g);
// The prompt: cue, destruction test, "Command", dispatch.
Continuation commandPrompt(Game& g);
void printCommandList(Game& g);

}  // namespace quirdal
