#pragma once

#include <string>
#include <vector>

#include "core/game_state.h"

namespace quirdal::testing {

// What must hold whenever the game waits at its "Command" prompt. Returns the broken
// rules, empty when all hold.
std::vector<std::string> checkInvariants(const GameState& g);

// Watches a game across prompts: the stardate never goes back within a voyage.
class InvariantWatch {
  public:
    // Call at every prompt; `newVoyage` when a voyage began since the last call.
    std::vector<std::string> atPrompt(const GameState& g, bool newVoyage);

  private:
    float lastStardate_ = 0;
    bool started_ = false;
};

}  // namespace quirdal::testing
