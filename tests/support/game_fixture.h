#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/test_backend.h"
#include "core/game_state.h"

namespace quirdal::testing {

// The state a fresh mission starts from in the tests: full energy, an empty quadrant around
// the ship at sector (4, 4) of quadrant (4, 4), an empty galaxy, all devices working, no draw.
void startFreshMission(GameState& g);

// Objects placed on the map, in the quadrant's counts and its galaxy entry; a Klingon also
// counts among the galaxy's Klingons, remaining and at the start.
void placeKlingon(GameState& g, int slot, float row, float col, float energy);
void placeObject(GameState& g, float row, float col, Glyph glyph);
void placeShip(GameState& g, float row, float col);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// How many times `part` stands in `text` (overlapping ones included).
int occurrences(const std::string& text, const std::string& part);

// "text" appears in the transcript after position `from`; returns where it ends.
std::size_t expectInOrder(const std::string& transcript, const std::vector<std::string>& parts);

// A game wired to the test backend, on a fresh mission: scripted answers in, transcript,
// screen and tones out. `Output` is the test backend's recording output, or one that marks
// the tones in the transcript (support/cue_fixture.h).
template <typename Output>
class MissionFixture : public ::testing::Test {
  protected:
    MissionFixture() { startFreshMission(game); }

    // The game back at a fresh mission, for a table whose every case wants one; the screen,
    // the output and the draws and answers still queued are left as they are.
    void freshMission() {
        static_cast<GameState&>(game) = GameState{};
        startFreshMission(game);
    }

    // Answers for the next questions.
    void answer(std::initializer_list<std::string> lines) { input.addLines(lines); }
    // Fractions the next draws return, in order (they bypass the generator).
    void draws(std::initializer_list<float> fractions) { io.random().queueFractions(fractions); }
    void draws(const std::vector<float>& fractions) {
        for (float f : fractions)
            io.random().queueFractions({f});
    }
    std::uint64_t drawCount() { return io.random().drawCount(); }

    // The transcript so far (UTF-8) and its lines.
    std::string transcript() {
        io.flush();
        return output.transcript();
    }
    std::vector<std::string> transcriptLines() { return linesOf(transcript()); }
    // One row of the screen model as UTF-8, trailing blanks kept.
    std::string screenRow(int row) const { return cp437ToUtf8(io.screen().rowText(row)); }
    // Columns from..to (1-based, inclusive) of a screen row, as code page 437 bytes.
    std::string screenText(int row, int from, int to) const {
        return io.screen().rowText(row).substr(from - 1, to - from + 1);
    }

    void placeKlingon(int slot, float row, float col, float energy) {
        quirdal::testing::placeKlingon(game, slot, row, col, energy);
    }
    void placeObject(float row, float col, Glyph what) {
        quirdal::testing::placeObject(game, row, col, what);
    }
    void placeShip(float row, float col) { quirdal::testing::placeShip(game, row, col); }

    Output output;
    ScriptedInput input;
    Console io{output, input};
    Game game{io};
};

using GameFixture = MissionFixture<RecordingOutput>;

}  // namespace quirdal::testing
