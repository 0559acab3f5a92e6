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

// A fresh mission on a marking output: full energy, the ship alone at sector (4, 4) of
// quadrant (4, 4), every device working, an empty galaxy, nothing drawn yet.
class CueFixture : public ::testing::Test {
  protected:
    CueFixture() {
        GameState& g = game;
        g.skill = 1;
        g.startStardate = g.stardate = 2500;
        g.missionLength = 40;
        g.energy = 2000;
        g.energyReference = 2800;
        g.shields = 1000;
        g.torpedoes = 10;
        g.quadrantRow = g.quadrantCol = 4;
        g.loadedQuadrantRow = g.loadedQuadrantCol = 4;
        g.sectorRow = g.sectorCol = 4;
        g.deathPlanetChance = 0.05f;
        g.condition = "GREEN";
        fillCourseTable(g);
        clearMap(g);
        setCell(g, 4, 4, glyph::enterprise);
    }

    void answer(std::initializer_list<std::string> lines) { input.addLines(lines); }
    void draws(std::initializer_list<float> fractions) { io.random().queueFractions(fractions); }
    void draws(const std::vector<float>& fractions) {
        for (float f : fractions)
            io.random().queueFractions({f});
    }
    std::uint64_t drawCount() { return io.random().drawCount(); }

    // The marked transcript so far (UTF-8).
    std::string transcript() {
        io.flush();
        return output.transcript();
    }
    // One row of the screen model as UTF-8, trailing blanks kept.
    std::string screenRow(int row) const { return cp437ToUtf8(io.screen().rowText(row)); }
    // Columns from..to (1-based, inclusive) of a screen row, as code page 437 bytes.
    std::string screenText(int row, int from, int to) const {
        return io.screen().rowText(row).substr(from - 1, to - from + 1);
    }

    ToneMarkingOutput output;
    ScriptedInput input;
    Console io{output, input};
    Game game{io};
};

}  // namespace quirdal::testing
