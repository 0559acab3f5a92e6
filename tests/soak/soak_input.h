#pragma once

#include <random>
#include <string>
#include <vector>

#include "console/devices.h"
#include "core/game_state.h"
#include "support/invariants.h"

namespace quirdal::testing {

// A player that reads the question on the screen and gives a plausible answer (with some
// junk), checking the invariants at every "Command" prompt. It stops answering after
// `maxAnswers`, which is end of input.
class SoakPlayer final : public InputDevice {
  public:
    SoakPlayer(const Game& game, unsigned seed, int maxAnswers);

    KeyPoll pollKey(LineEditorHost& host, const Question& question) override;
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override;

    const std::vector<std::string>& failures() const { return failures_; }
    int answers() const { return answers_; }
    int voyages() const { return voyages_; }
    int prompts() const { return prompts_; }

  private:
    std::string question() const;
    std::string answerFor(const std::string& question);
    std::string command();
    std::string number(float low, float high);
    std::string junk();
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    const Game& game_;
    std::mt19937 rng_;
    int maxAnswers_;
    int answers_ = 0;
    int voyages_ = 0;
    int prompts_ = 0;
    bool newVoyage_ = true;
    InvariantWatch watch_;
    std::vector<std::string> failures_;
};

}  // namespace quirdal::testing
