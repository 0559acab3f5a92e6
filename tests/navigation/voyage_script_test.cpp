// A whole voyage in plain mode, played through the program's own loop: moves across several
// quadrants, the Negative Energy Barrier, a hyperspace jump and an idle period under attack,
// with the Invisible Romulan following the ship.
//
// Every fraction the game draws is fed in the order the game must draw it, segment by
// segment: each answer hands over the fractions of what follows it. At every answer the
// fractions of the segment before must all have been used and the generator itself must
// not have been touched, so a draw too many or too few shows up where it happens.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "support/game_fixture.h"

namespace quirdal {
namespace {

using testing::expectInOrder;

struct Answer {
    std::string line;
    std::vector<float> fractions;  // what the game draws after reading it
};

class FeedingInput final : public InputDevice {
  public:
    FeedingInput(RandomGenerator*& random, std::deque<Answer> answers)
        : random_(random), answers_(std::move(answers)) {}

    KeyPoll pollKey(LineEditorHost&, const Question&) override { return KeyPoll::Key; }

    std::optional<std::string> readLine(LineEditorHost&, const Question&) override {
        EXPECT_EQ(random_->queuedFractions(), 0u) << "before answer " << answered_;
        EXPECT_EQ(random_->state(), RandomGenerator::initialState)
            << "the generator drew on its own before answer " << answered_;
        if (answers_.empty()) return std::nullopt;
        Answer next = std::move(answers_.front());
        answers_.pop_front();
        ++answered_;
        for (float f : next.fractions)
            random_->queueFractions({f});
        return next.line;
    }

    std::size_t answersLeft() const { return answers_.size(); }

  private:
    RandomGenerator*& random_;
    std::deque<Answer> answers_;
    int answered_ = 0;
};

std::vector<float> repeated(float f, int times) {
    return std::vector<float>(times, f);
}

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Mission values: stardate 3000, 60 stardates, quadrant (2, 4), sector (4, 8). The galaxy:
// one star in every quadrant, no starbase, and one Klingon, in quadrant (7, 8).
std::vector<float> missionAndGalaxy() {
    std::vector<float> f = {0.5f, 0.5f, 0.125f, 0.375f, 0.375f, 0.875f};
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            f = f + std::vector<float>{row == 7 && col == 8 ? 0.9f : 0.5f, 0.5f, 0.0f};
    return f;
}

const std::vector<float> cue = {0.5f, 0.5f};
const std::vector<float> noEvent = {0.9f};
// A quadrant without Klingons: no Death Planet, its star, no Romulan; then the status
// display's Doomsday Machine test and the prompt's cue.
std::vector<float> quietEntry(float starRow, float starCol) {
    return std::vector<float>{0.9f, starRow, starCol, 0.9f, 0.9f} + cue;
}

TEST(VoyageScript, ChaseAcrossTheGalaxy) {
    RecordingOutput output;
    RandomGenerator* random = nullptr;
    const std::vector<float> klingonShot = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f};
    FeedingInput input(
        random,
        {
            {"n", {}},
            {"B", missionAndGalaxy() + cue + quietEntry(0.0f, 0.0f)},
            // Course 1, warp 2 from sector (4, 8): column 32 + 8 + 16 = 56 is sector 8 of
            // quadrant column 6. There a Romulan is placed, on sector (5, 5).
            {"M", {}},
            {"1", {}},
            {"2", noEvent + std::vector<float>{0.9f, 0.0f, 0.0f, 0.3f} + cue +
                      std::vector<float>{0.5f, 0.5f, 0.9f} + cue},
            // Warp 1: quadrant column 7; the Romulan steps to (4, 4) before the entry.
            {"M", {}},
            {"1", {}},
            {"1", noEvent + std::vector<float>{0.1f, 0.1f} + cue + quietEntry(0.0f, 0.0f)},
            // Warp 2 again: column 56 + 8 + 16 = 80 lies beyond the galaxy; the barrier
            // keeps the ship in column 8 at sector (4, 8). The Romulan steps to (3, 3), the
            // very sector where the new quadrant's star is then placed.
            {"M", {}},
            {"1", {}},
            {"2", noEvent + cue + std::vector<float>{0.1f, 0.1f} + cue + quietEntry(0.25f, 0.25f)},
            // The jump: 1700 - 450 leaves 1250 units; sector (5, 3) of quadrant (7, 8). The
            // Romulan, still on the map left behind, wrecks the star at (3, 3), stays put,
            // and the Klingon of quadrant (7, 8) is placed at (5, 7) with energy 200.
            {"H",
             std::vector<float>{0.5f, 0.5f, 0.25f, 0.75f} + cue + std::vector<float>{0.5f, 0.5f} +
                 cue +
                 std::vector<float>{0.9f, 0.5f, 0.75f, 0.5f, 0.9f, 0.0f, 0.0f, 0.9f, 0.5f, 0.9f} +
                 cue},
            // Two attacks at distance 4: 200 / 4 x 2.5 = 125 each. The Romulan then steps
            // up to (2, 3).
            {"I", {}},
            {"2.5", cue},
            {"n", {}},
            {"no", klingonShot + klingonShot + std::vector<float>{0.1f, 0.5f} + cue + cue},
            {"E", {}},
        });
    Console io(output, input);
    random = &io.random();
    // The title screen's twenty tones and one pass of the key wait.
    for (float f : repeated(0.5f, 22))
        random->queueFractions({f});
    Game game(io);
    game.dataDirectory = "/nonexistent";

    EXPECT_EQ(runProgram(game), 0);
    EXPECT_EQ(input.answersLeft(), 0u);

    io.flush();
    const std::string text = output.transcript();
    expectInOrder(text, {
                            "You must destroy  1  Klingons \n",
                            "Quadrant     ( 2 , 4 )",
                            "Sector       ( 4 , 8 )",
                            "Warp Factor (0-9):? 2\n",
                            "Quadrant contains Invisible Romulan!\n",
                            "Quadrant     ( 2 , 6 )",
                            "Sector       ( 4 , 8 )",
                            "Energy       1920 ",
                            "Warp Factor (0-9):? 1\n",
                            "Romulan has moved.\n",
                            "Quadrant     ( 2 , 7 )",
                            "Energy       1880 ",
                            "Warp Factor (0-9):? 2\n",
                            "You have tried to cross the\nNegative Energy Barrier.\n"
                            "Emergency stop requires 100\nunits of energy.\n",
                            "Romulan has moved.\n",
                            "Quadrant     ( 2 , 8 )",
                            "Sector       ( 4 , 8 )",
                            "Energy       1700 ",
                            "Command? H\n",
                            "Attempting Hyperspace jump!\n\nEnterprise drops into Hyperspace\n\n",
                            "Star destroyed.\n",
                            "Romulan has moved.\n",
                            "Quadrant     ( 7 , 8 )",
                            "Sector       ( 5 , 3 )",
                            "Energy       1250 ",
                            "Enter idle period in stardates:? 2.5\n",
                            "The Klingons will attack the Enterprise.\n",
                            "Cancel the idle period? (yes/no) ? n\n",
                            "Cancel the idle period? (yes/no) ? no\n",
                            " 125  unit hit on Enterprise from Klingon at  5 , 7 \n",
                            "     ( 875  shield strength left)\n",
                            " 125  unit hit on Enterprise from Klingon at  5 , 7 \n",
                            "     ( 750  shield strength left)\n",
                            "Romulan has moved.\n",
                            "Command? E\n",
                            "***Goodbye Captain***\n",
                        });
    EXPECT_EQ(text.find("Space Storm"), std::string::npos);
    EXPECT_EQ(text.find("bad navigation"), std::string::npos);

    EXPECT_EQ(game.stardate, 3007.5f);
    EXPECT_EQ(game.energy, 1250);
    EXPECT_EQ(game.shields, 750);
    EXPECT_FLOAT_EQ(game.deathPlanetChance, 0.105f);
    // The star went in the quadrant left behind, and only its entry was rewritten.
    EXPECT_EQ(game.galaxy(2, 8), 0);
    EXPECT_EQ(game.galaxy(7, 8), 101);
    EXPECT_EQ(game.statistics.starsDestroyed, 1);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(game.romulanRow, 2);
    EXPECT_EQ(game.romulanCol, 3);
}

}  // namespace
}  // namespace quirdal
