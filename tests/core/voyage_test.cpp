// Whole runs of the program on the test backend: a voyage that ends, another voyage on
// YES from the title screen, and the end of the program on NO.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/test_backend.h"
#include "core/new_game.h"
#include "endgame/mission_end.h"
#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

// Scripted input that notes the generator's state whenever an answer is read.
class StateNotingInput final : public InputDevice {
  public:
    ScriptedInput script;
    Console* console = nullptr;
    std::vector<std::uint32_t> statesAtAnswers;

    KeyPoll pollKey(LineEditorHost& host) override { return script.pollKey(host); }
    std::optional<std::string> readLine(LineEditorHost& host) override {
        statesAtAnswers.push_back(console->random().state());
        return script.readLine(host);
    }
};

// The game's generator, written out on its own: s = (16598013 s + 12820163) mod 2^24.
struct Fractions {
    std::uint32_t state;
    float next() {
        state = static_cast<std::uint32_t>((16598013ull * state + 12820163ull) % 16777216ull);
        return static_cast<float>(state) / 16777216.0f;
    }
    Fractions& skip(int count) {
        for (int i = 0; i < count; ++i)
            next();
        return *this;
    }
};

// What a Beginner's briefing and first status panel show, from the fractions that follow
// the skill answer.
struct Briefing {
    float startStardate, missionLength, quadrantRow, quadrantCol, sectorRow, sectorCol;
    float klingons = 0, starbases = 0;
};

Briefing briefingFrom(Fractions f) {
    Briefing b{};
    b.startStardate = 100.0f * std::floor(20.0f * f.next() + 20.0f);
    b.missionLength = std::floor(60.0f * f.next()) + 30.0f;
    b.quadrantRow = std::floor(8.0f * f.next()) + 1.0f;
    b.quadrantCol = std::floor(8.0f * f.next()) + 1.0f;
    b.sectorRow = std::floor(8.0f * f.next()) + 1.0f;
    b.sectorCol = std::floor(8.0f * f.next()) + 1.0f;
    for (int quadrant = 0; quadrant < 64; ++quadrant) {
        const float r1 = f.next();
        b.klingons += r1 > 0.9799999f ? 3 : r1 > 0.95f ? 2 : r1 > 0.8f ? 1 : 0;
        if (f.next() > 0.8f) b.starbases += f.next() <= 0.3f ? std::floor(3.0f * f.next()) + 1 : 1;
        f.next();  // the stars
    }
    return b;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(Voyage, EndsStartsAgainFromTheTitleAndSaysGoodbye) {
    // The key waits last 1023 and 219 passes: the generator then brings the Doomsday
    // Machine onto the ship at the first status display of each voyage.
    constexpr int firstPasses = 1023, secondPasses = 219;
    RecordingOutput output;
    StateNotingInput input;
    Console io{output, input};
    input.console = &io;
    input.script.addKey(firstPasses - 1);
    input.script.addLines({"n", "B", "YES"});
    input.script.addKey(secondPasses - 1);
    input.script.addLines({"n", "B", "NO"});
    Game game{io};

    EXPECT_EQ(runProgram(game), 0);
    const std::string text = output.transcript();
    EXPECT_EQ(occurrences(text, "These are the Voyages of the"), 2u);
    EXPECT_EQ(occurrences(text, "Push a key to start"), 2u);
    EXPECT_EQ(occurrences(text, "*** Munch Chomp Burp ... no more Enterprise ***!!!"), 2u);
    EXPECT_EQ(occurrences(text, "The Enterprise has been destroyed."), 2u);
    EXPECT_EQ(occurrences(text, "Command?"), 0u);  // each voyage ended before its first prompt
    expectInOrder(text, {"Another voyage? (yes/no) ? YES\n", "These are the Voyages of the",
                         "Another voyage? (yes/no) ? NO\n"});
    const std::string farewell =
        "***Goodbye Captain***\n" + formatNumber(freeMemoryFigure()) + "\n";
    EXPECT_EQ(text.substr(text.size() - farewell.size()), farewell);
    EXPECT_EQ(occurrences(text, "***Goodbye Captain***"), 1u);
    EXPECT_EQ(input.script.linesLeft(), 0u);

    // Answers read: instructions, skill, voyage question; the same again.
    ASSERT_EQ(input.statesAtAnswers.size(), 6u);
    const auto& states = input.statesAtAnswers;
    // Title tones (20) and two fractions per key-wait pass come before the first answer;
    // the second voyage goes on from where the first ended, never from the start.
    EXPECT_EQ(states[0], Fractions{RandomGenerator::initialState}.skip(20 + 2 * firstPasses).state);
    EXPECT_EQ(states[3], Fractions{states[2]}.skip(20 + 2 * secondPasses).state);
    EXPECT_EQ(states[1], states[0]);
    EXPECT_EQ(states[4], states[3]);

    const Briefing first = briefingFrom(Fractions{states[1]});
    const Briefing second = briefingFrom(Fractions{states[4]});
    const auto briefingText = [](const Briefing& b) {
        return "You must destroy " + formatNumber(b.klingons) + " Klingons \nin " +
               formatNumber(b.missionLength) + " Stardates with " + formatNumber(b.starbases) +
               " Starbases.\n";
    };
    const auto panelText = [](const Briefing& b) {
        return "Star date   " + formatNumber(b.startStardate) + "\n";
    };
    const auto quadrantText = [](const Briefing& b) {
        return "Quadrant     (" + formatNumber(b.quadrantRow) + "," + formatNumber(b.quadrantCol) +
               ")\n";
    };
    const auto sectorText = [](const Briefing& b) {
        return "Sector       (" + formatNumber(b.sectorRow) + "," + formatNumber(b.sectorCol) +
               ")\n";
    };
    EXPECT_NE(briefingText(first), briefingText(second));
    expectInOrder(text,
                  {briefingText(first), panelText(first), quadrantText(first), sectorText(first),
                   "Another voyage?", briefingText(second), panelText(second), quadrantText(second),
                   sectorText(second), "Another voyage?"});
}

}  // namespace
}  // namespace quirdal::testing
