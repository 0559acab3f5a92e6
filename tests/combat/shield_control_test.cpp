/*
 * Checks the command that divides energy and shields anew. The two are added into one pool, the
 * answer becomes the new shields and the rest becomes the ship's energy, so their sum never
 * changes. Amounts above the pool are asked again, while zero or less leaves both as they were.
 */
#include "combat/shield_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

using Tone = RecordingOutput::Tone;

class ShieldControlTest : public GameFixture {};

TEST_F(ShieldControlTest, TheAmountSplitsThePoolAndIsReported) {
    struct Case {
        const char* units;
        float energy, shields;
        const char* report;
    };
    // The fixture's pool: energy 2000 and shields 1000.
    const Case cases[] = {
        {"500", 2500, 500, "Ship= 2500 ,shields= 500 "},
        {"3000", 0, 3000, "Ship= 0 ,shields= 3000 "},
        {"250.5", 2749.5, 250.5, "Ship= 2749.5 ,shields= 250.5 "},
        {"1000", 2000, 1000, "Ship= 2000 ,shields= 1000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        io.flush();
        output.clearRecords();
        game.energy = 2000;
        game.shields = 1000;
        answer({c.units});
        shieldControl(game);
        EXPECT_EQ(game.energy, c.energy);
        EXPECT_EQ(game.shields, c.shields);
        EXPECT_EQ(transcript(), std::string("Energy available  3000 \nUnits to shields:? ") +
                                    c.units + "\n" + c.report + "\n");
    }
}

TEST_F(ShieldControlTest, AnAmountAboveThePoolIsAskedAgain) {
    // Even half a unit above 3000 is refused. The last answer must cancel, or the loop would go on
    // asking.
    answer({"3000.5", "3001", "0"});
    shieldControl(game);
    EXPECT_EQ(transcript(),
              "Energy available  3000 \nUnits to shields:? 3000.5\n"
              "Energy available  3000 \nUnits to shields:? 3001\n"
              "Energy available  3000 \nUnits to shields:? 0\n");
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.shields, 1000);
}

TEST_F(ShieldControlTest, NothingOrLessCancelsWithNothingChanged) {
    // Zero does not lower the shields to nothing: it cancels, and they stay at 1000.
    for (const char* cancel : {"0", "-5", ""}) {
        SCOPED_TRACE(cancel);
        io.flush();
        output.clearRecords();
        answer({cancel});
        shieldControl(game);
        EXPECT_EQ(game.energy, 2000);
        EXPECT_EQ(game.shields, 1000);
        EXPECT_EQ(transcript(),
                  std::string("Energy available  3000 \nUnits to shields:? ") + cancel + "\n");
    }
}

TEST_F(ShieldControlTest, AnEmptyPoolTakesNoPositiveAmount) {
    game.energy = 0;
    game.shields = 0;
    // With a pool of 0, any positive amount is too large.
    answer({"1", "0.5", "0"});
    shieldControl(game);
    EXPECT_EQ(transcript(),
              "Energy available  0 \nUnits to shields:? 1\n"
              "Energy available  0 \nUnits to shields:? 0.5\n"
              "Energy available  0 \nUnits to shields:? 0\n");
    EXPECT_EQ(game.energy, 0);
    EXPECT_EQ(game.shields, 0);
}

TEST_F(ShieldControlTest, BrokenShieldControlRefusesWithoutColour) {
    game.damage[device::shieldControl] = -0.5f;
    // Two draws for the refusal's cue. No answer is queued because the question is never reached.
    draws({0.25f, 0.5f});
    shieldControl(game);
    EXPECT_EQ(transcript(), "Shield Control is non-operational\n");
    EXPECT_EQ(io.screen().at(1, 1).fg, 7);
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1100, 1}}));
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.shields, 1000);
}

TEST_F(ShieldControlTest, DockedShieldsCanBeRaisedAgain) {
    game.condition = "DOCKED";
    game.energy = 3000;
    game.shields = 0;
    // Being docked sets no limit here: 3000 + 0 is split as usual into 1800 and 1200.
    answer({"1200"});
    shieldControl(game);
    EXPECT_EQ(game.energy, 1800);
    EXPECT_EQ(game.shields, 1200);
}

TEST_F(ShieldControlTest, NoKlingonFiresAndNoTimePasses) {
    placeKlingon(1, 4, 6, 300);
    answer({"500"});
    shieldControl(game);
    EXPECT_EQ(transcript().find("unit hit"), std::string::npos);
    // Exactly 500 also rules out a reply, since a hit would have lowered the shields.
    EXPECT_EQ(game.shields, 500);
    EXPECT_EQ(game.stardate, 2500);
    EXPECT_EQ(io.random().drawCount(), 0u);
}

}  // namespace
}  // namespace quirdal::testing
