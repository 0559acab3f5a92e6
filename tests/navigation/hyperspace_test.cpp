/*
 * Drives hyperspaceJump on a prepared mission and checks the ship's state, the number of fractions
 * drawn and the printed text. The fractions queued with draws() settle the outcome in a fixed
 * order: energy cost, sector row, sector column, quadrant row. The return value tells the caller
 * what follows: CommandPrompt after a refusal, EnterQuadrant after a jump. The jump sets the new
 * position but leaves the new map to enterQuadrant, so a Romulan still acts on the map of the
 * quadrant being left.
 */
#include "navigation/hyperspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/quadrant_entry.h"
#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal {
namespace {

using testing::endingOf;
using testing::expectInOrder;
using testing::GameFixture;

using Hyperspace = GameFixture;

// The limit itself is refused: 500 is too little, while 500.5 passes in the next test. The refusal
// comes before the first draw, so neither the random sequence nor the position changes.
TEST_F(Hyperspace, RefusedAtFiveHundredUnits) {
    game.energy = 500;
    EXPECT_EQ(hyperspaceJump(game), Continuation::CommandPrompt);
    EXPECT_EQ(transcriptLines(),
              (std::vector<std::string>{"Attempting Hyperspace jump!", "Not enough energy", ""}));
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_EQ(game.energy, 500);
    EXPECT_EQ(game.quadrantRow, 4);
    EXPECT_EQ(game.sectorRow, 4);
    EXPECT_EQ(game.sectorCol, 4);
}

// 500.5 - 400 is 100.5; 100 x 0.99999994 + 400 rounds to 500 in single precision.
TEST_F(Hyperspace, JustAboveFiveHundredLeavesUpToOneHundred) {
    struct Case {
        float fraction;
        float energy;
    };
    const Case cases[] = {{0.0f, 100}, {0.5f, 50}, {0.99999994f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        freshMission();
        game.energy = 500.5f;
        // The cost is 400 + 100 x the first fraction, and the remainder loses its decimals: 500.5
        // - 450 = 50.5 becomes 50.
        draws({c.fraction, 0.5f, 0.5f, 0.5f});
        EXPECT_EQ(hyperspaceJump(game), Continuation::EnterQuadrant);
        EXPECT_EQ(game.energy, c.energy);
        EXPECT_EQ(io.random().queuedFractions(), 0u);
    }
}

TEST_F(Hyperspace, FourDrawsInOrderAndNothingElse) {
    placeKlingon(1, 4, 6, 200);
    game.damage[device::warpEngines] = -3;
    // 0.25 costs 425, leaving 2000 - 425 = 1575. The others give 1 + the whole part of 8 x
    // fraction: 0.125 is sector row 2, 0.875 column 8, 0.625 quadrant row 6. Nothing is drawn for
    // the quadrant column, which stays 4.
    draws({0.25f, 0.125f, 0.875f, 0.625f});
    EXPECT_EQ(hyperspaceJump(game), Continuation::EnterQuadrant);
    EXPECT_EQ(game.energy, 1575);
    EXPECT_EQ(game.sectorRow, 2);
    EXPECT_EQ(game.sectorCol, 8);
    EXPECT_EQ(game.quadrantRow, 6);
    EXPECT_EQ(game.quadrantCol, 4);
    EXPECT_EQ(io.random().drawCount(), 4u);
    // No fire, no time, no repairs, no change to the Death Planet's chance.
    EXPECT_EQ(game.shields, 1000);
    EXPECT_EQ(game.stardate, 2500);
    EXPECT_EQ(game.damage[device::warpEngines], -3);
    EXPECT_EQ(game.deathPlanetChance, 0.05f);
    EXPECT_EQ(transcriptLines(),
              (std::vector<std::string>{"Attempting Hyperspace jump!", "",
                                        "Enterprise drops into Hyperspace", ""}));
}

TEST_F(Hyperspace, TheSameRowEntersTheSameQuadrantAnew) {
    placeObject(1, 1, glyph::star);
    // 0.375 gives quadrant row 4, where the ship already is; the sector becomes (6, 2).
    draws({0.5f, 0.625f, 0.125f, 0.375f});
    EXPECT_EQ(hyperspaceJump(game), Continuation::EnterQuadrant);
    EXPECT_EQ(game.quadrantRow, 4);
    EXPECT_EQ(game.quadrantCol, 4);
    // No Death Planet, the star at (1, 8), no Romulan.
    draws({0.9f, 0.0f, 0.875f, 0.9f});
    enterQuadrant(game);
    EXPECT_TRUE(cellHolds(game, 6, 2, glyph::enterprise));
    EXPECT_TRUE(cellHolds(game, 4, 4, glyph::empty));
    EXPECT_TRUE(cellHolds(game, 1, 1, glyph::empty));
    EXPECT_TRUE(cellHolds(game, 1, 8, glyph::star));
}

TEST_F(Hyperspace, TheRomulanMeetsTheShipAtItsNewSector) {
    game.romulanPresent = 1;
    game.romulanRow = 2;
    game.romulanCol = 8;
    draws({0.25f, 0.125f, 0.875f, 0.625f});
    EXPECT_EQ(endingOf([&] { hyperspaceJump(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(io.random().drawCount(), 4u);
    expectInOrder(transcript(), {"Enterprise drops into Hyperspace\n",
                                 "AAAAAGGGGGHHHHH  .....  Romulan destroys Enterprise!\n",
                                 "The Enterprise has been destroyed."});
}

TEST_F(Hyperspace, TheRomulanWrecksTheQuadrantLeftBehind) {
    placeObject(3, 3, glyph::star);
    ASSERT_EQ(game.galaxy(4, 4), 1);
    // A different value at the destination shows up a write to the wrong entry: the ship's
    // position already names row 6 when the Romulan wrecks the star, yet entry (4, 4) must lose
    // it.
    game.galaxy(6, 4) = 3;
    game.romulanPresent = 1;
    game.romulanRow = 3;
    game.romulanCol = 3;
    draws({0.25f, 0.125f, 0.875f, 0.625f});
    draws({0.5f, 0.5f});              // the star's cue
    draws({0.5f, 0.5f, 0.5f, 0.5f});  // a step of (0, 0), its cue
    EXPECT_EQ(hyperspaceJump(game), Continuation::EnterQuadrant);
    EXPECT_EQ(game.galaxy(4, 4), 0);
    EXPECT_EQ(game.galaxy(6, 4), 3);
    EXPECT_EQ(game.statistics.starsDestroyed, 1);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(io.random().drawCount(), 10u);
    expectInOrder(transcript(), {"Star destroyed.\n", "Romulan has moved.\n"});
}

}  // namespace
}  // namespace quirdal
