#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/test_backend.h"
#include "core/game_state.h"

namespace quirdal::testing {

// A game wired to the test backend: scripted answers in, transcript, screen and tones out.
// The state starts as a fresh mission would (full energy, an empty quadrant around the
// ship at sector (4, 4) of quadrant (4, 4), all devices working), without any draw.
class GameFixture : public ::testing::Test {
  protected:
    GameFixture();

    // Answers for the next questions.
    void answer(std::initializer_list<std::string> lines) { input.addLines(lines); }
    // Fractions the next draws return, in order (they bypass the generator).
    void draws(std::initializer_list<float> fractions) { io.random().queueFractions(fractions); }

    // The transcript so far (UTF-8) and its lines.
    std::string transcript();
    std::vector<std::string> transcriptLines();
    // One row of the screen model as UTF-8, trailing blanks kept.
    std::string screenRow(int row) const { return cp437ToUtf8(io.screen().rowText(row)); }

    // Places an object on the map and in the quadrant counts.
    void placeKlingon(int slot, float row, float col, float energy);
    void placeObject(float row, float col, Glyph glyph);
    void placeShip(float row, float col);

    RecordingOutput output;
    ScriptedInput input;
    Console io{output, input};
    Game game{io};
};

// How many times `part` stands in `text` (overlapping ones included).
int occurrences(const std::string& text, const std::string& part);

// "text" appears in the transcript after position `from`; returns where it ends.
std::size_t expectInOrder(const std::string& transcript, const std::vector<std::string>& parts);

}  // namespace quirdal::testing
