#pragma once

namespace quirdal {

// Where the command loop goes on after a command. An ending of the mission never comes
// back to the loop: it unwinds to the voyage loop (see endgame/mission_end.h).
enum class Continuation { CommandCycle, CommandPrompt, EnterQuadrant };

}  // namespace quirdal
