#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/plain_output.h"
#include "console/test_backend.h"
#include "core/game_state.h"
#include "support/game_fixture.h"

namespace quirdal::testing {

// The sign a tone leaves in a marked transcript.
inline const std::string toneMark = "\xE2\x99\xAA";  // U+266A
// n tone marks: a two-beep cue is cue(2).
inline std::string cue(int tones) {
    std::string marks;
    for (int i = 0; i < tones; ++i)
        marks += toneMark;
    return marks;
}

// A plain transcript in which every tone leaves its mark where it sounded, so one string
// shows the order of texts and cues (it takes the text before each tone, as a screen does).
class ToneMarkingOutput final : public PlainOutput {
  public:
    void showBeforeDelay(int cursorRow, int cursorCol) override { flush(cursorRow, cursorCol); }
    void tone(int frequency, int ticks) override {
        transcript_ += toneMark;
        frequencies_.push_back(frequency);
        (void)ticks;
    }
    void bell() override { ++bells_; }
    void pause(int milliseconds) override { pauses_.push_back(milliseconds); }

    const std::string& transcript() const { return transcript_; }
    const std::vector<int>& pauses() const { return pauses_; }
    const std::vector<int>& frequencies() const { return frequencies_; }
    int bells() const { return bells_; }

  protected:
    void write(const std::string& text) override { transcript_ += text; }

  private:
    std::string transcript_;
    std::vector<int> frequencies_;
    std::vector<int> pauses_;
    int bells_ = 0;
};

// A fresh mission on a marking output (see support/game_fixture.h).
using CueFixture = MissionFixture<ToneMarkingOutput>;

}  // namespace quirdal::testing
