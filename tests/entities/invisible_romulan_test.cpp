/*
 * Checks romulanTurn, which first deals with whatever shares the Romulan's sector: the ship ends
 * the mission, an object is wrecked. It then moves by -1, 0 or +1 in row and column, and either
 * leaves over the edge or wrecks what lies on the new sector. Fractions must be queued in the
 * order the turn uses them, with the cue of each message after the draws that led to it. The last
 * test follows the Romulan through a change of quadrant.
 */
#include "entities/invisible_romulan.h"

#include <gtest/gtest.h>

#include <string>

#include "game/quadrant_entry.h"
#include "navigation/warp_movement.h"
#include "support/case_printer.h"
#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal {
namespace {

using testing::expectInOrder;
using testing::GameFixture;

class Romulan : public GameFixture {
  protected:
    // Sets state only and puts no glyph on the map, because the Romulan is unseen.
    void romulanAt(float row, float col) {
        game.romulanPresent = 1;
        game.romulanRow = row;
        game.romulanCol = col;
    }
    // The row step's and the column step's fractions, then the cue that follows the step.
    void steps(float rowFraction, float colFraction) {
        draws({rowFraction, colFraction, 0.5f, 0.5f});
    }
};

TEST_F(Romulan, MeetingTheShipDestroysItBeforeAnythingElse) {
    // The ship starts at (4, 4) in this fixture, so both share one sector.
    romulanAt(4, 4);
    EXPECT_EQ(testing::endingOf([&] { romulanTurn(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_TRUE(output.tones().empty());
    expectInOrder(transcript(), {"AAAAAGGGGGHHHHH  .....  Romulan destroys Enterprise!\n",
                                 "The Enterprise has been destroyed."});
}

TEST_F(Romulan, WrecksWhatLiesOnItsOwnSectorFirst) {
    placeObject(2, 2, glyph::star);
    romulanAt(2, 2);
    // The wreck comes before the step, so its two fractions must be queued ahead of those from
    // steps().
    draws({0.5f, 0.5f});  // the star's cue
    steps(0.5f, 0.5f);
    romulanTurn(game);
    EXPECT_EQ(game.statistics.starsDestroyed, 1);
    EXPECT_EQ(game.starsInQuadrant, 0);
    EXPECT_EQ(game.galaxy(4, 4), 0);
    EXPECT_TRUE(cellHolds(game, 2, 2, glyph::empty));
    expectInOrder(transcript(), {"Star destroyed.\n", "Romulan has moved.\n"});
}

struct StepCase {
    float rowFraction, colFraction;
    float row, col;
};

// GoogleTest finds PrintTo through the type's namespace and uses it to show the fractions when a
// case fails.
void PrintTo(const StepCase& c, std::ostream* os) {
    testing::printFields(os, c.rowFraction, c.colFraction);
}

class RomulanStep : public Romulan, public ::testing::WithParamInterface<StepCase> {};

// floor(2.1 r) - 1: -1 below 1/2.1, 0 up to 2/2.1, +1 above.
TEST_P(RomulanStep, OneStepPerCoordinateRowFirst) {
    const StepCase& c = GetParam();
    // Out of reach of a single step from (4, 4), so the turn cannot end in the ship's destruction.
    placeShip(8, 8);
    romulanAt(4, 4);
    steps(c.rowFraction, c.colFraction);
    romulanTurn(game);
    EXPECT_EQ(game.romulanRow, c.row);
    EXPECT_EQ(game.romulanCol, c.col);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(io.random().drawCount(), 4u);  // it never moves twice in one turn
    EXPECT_EQ(transcriptLines(), std::vector<std::string>{"Romulan has moved."});
}

INSTANTIATE_TEST_SUITE_P(Fractions, RomulanStep,
                         ::testing::Values(StepCase{0.0f, 0.99999994f, 3, 5},
                                           StepCase{0.4761f, 0.4763f, 3, 4},
                                           StepCase{0.9523f, 0.9525f, 4, 5},
                                           StepCase{0.9525f, 0.0f, 5, 3},
                                           StepCase{0.5f, 0.5f, 4, 4}));

// The end position may be 0 or 9, as the coordinates keep the value that took the Romulan out of
// the quadrant.
struct LeaveCase {
    float row, col;
    float rowFraction, colFraction;
    float endRow, endCol;
    float starRow, starCol;  // the border sector next to where it went
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    testing::printFields(os, c.row, c.col, c.rowFraction, c.colFraction);
}

class RomulanLeaves : public Romulan, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(RomulanLeaves, OverTheEdgeWithNoSecondCheck) {
    const LeaveCase& c = GetParam();
    placeShip(5, 5);
    // This star would be wrecked if the position were pulled back to the border, so its survival
    // shows that the turn ends with the departure.
    placeObject(c.starRow, c.starCol, glyph::star);
    romulanAt(c.row, c.col);
    steps(c.rowFraction, c.colFraction);
    romulanTurn(game);
    EXPECT_EQ(game.romulanPresent, 0);
    EXPECT_EQ(game.romulanRow, c.endRow);
    EXPECT_EQ(game.romulanCol, c.endCol);
    EXPECT_TRUE(cellHolds(game, c.starRow, c.starCol, glyph::star));
    EXPECT_EQ(game.statistics.starsDestroyed, 0);
    EXPECT_EQ(transcriptLines(), std::vector<std::string>{"Romulan has left this quadrant."});
}

// In the second case 0.1 gives floor(0.21) - 1 = -1 and 0.99 gives floor(2.079) - 1 = 1, so (3, 8)
// becomes (2, 9). One coordinate outside 1 to 8 is enough to leave.
INSTANTIATE_TEST_SUITE_P(Edges, RomulanLeaves,
                         ::testing::Values(LeaveCase{1, 5, 0.1f, 0.1f, 0, 4, 1, 4},
                                           LeaveCase{3, 8, 0.1f, 0.99f, 2, 9, 2, 8},
                                           LeaveCase{8, 2, 0.99f, 0.1f, 9, 1, 8, 1}));

using StatisticOf = float MissionStatistics::*;

// The pointer to member lets each case name the counter that must rise, so one test body serves
// all the objects.
struct TargetCase {
    Glyph what;
    const char* message;
    StatisticOf statistic;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    testing::printFields(os, c.what, c.message);
}

class RomulanTarget : public Romulan, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(RomulanTarget, SteppingOntoAnObjectDestroysItAtOnce) {
    const TargetCase& c = GetParam();
    if (c.what == glyph::klingon) {
        placeKlingon(1, 2, 3, 200);
        // Without a second Klingon the mission would end in victory and the checks below would not
        // be reached.
        placeKlingon(2, 7, 7, 200);  // not the last one
    } else {
        placeObject(2, 3, c.what);
    }
    if (c.what == glyph::cruiser) game.cruiserPresent = 1;
    // Starts above zero so that the reset on the planet's destruction can be seen.
    game.deathPlanetHits = 2;
    romulanAt(3, 3);
    // Row floor(0.21) - 1 = -1 and column floor(1.05) - 1 = 0, which leads from (3, 3) to the
    // object at (2, 3).
    steps(0.1f, 0.5f);  // up one row
    draws({0.5f, 0.5f});
    romulanTurn(game);
    EXPECT_EQ(game.statistics.*c.statistic, 1);
    EXPECT_TRUE(cellHolds(game, 2, 3, glyph::empty));
    expectInOrder(transcript(), {"Romulan has moved.\n", c.message});
    // Nothing drawn beyond the step, its cue and the message's cue; no blast on the ship.
    EXPECT_EQ(io.random().drawCount(), 6u);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.shields, 1000);
    if (c.what == glyph::deathPlanet) {
        EXPECT_EQ(game.deathPlanetPresent, 0);
        EXPECT_EQ(game.deathPlanetHits, 0);
    }
    if (c.what == glyph::klingon) {
        // Each Klingon counts 100 in the galaxy entry, so the one at (7, 7) remains.
        EXPECT_EQ(game.galaxy(4, 4), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Objects, RomulanTarget,
    ::testing::Values(
        TargetCase{glyph::star, "Star destroyed.\n", &MissionStatistics::starsDestroyed},
        TargetCase{glyph::deathPlanet, "Death Planet destroyed.\n",
                   &MissionStatistics::deathPlanetsDestroyed},
        TargetCase{glyph::starbase, "Star Base destroyed.\n",
                   &MissionStatistics::starbasesDestroyed},
        TargetCase{glyph::cruiser, "Cruiser destroyed.\n", &MissionStatistics::cruisersDestroyed},
        TargetCase{glyph::klingon, "Klingon destroyed.\n", &MissionStatistics::klingonsDestroyed}));

TEST_F(Romulan, TheLastKlingonOfTheGalaxyIsAVictory) {
    placeKlingon(1, 3, 2, 200);
    romulanAt(3, 3);
    // The single Klingon at (3, 2) is hit by the column step, and the mission ends after its
    // message.
    steps(0.5f, 0.1f);  // left one column
    EXPECT_EQ(testing::endingOf([&] { romulanTurn(game); }), MissionEnding::Victory);
    EXPECT_EQ(game.statistics.klingonsDestroyed, 1);
    expectInOrder(transcript(), {"Romulan has moved.\n", "Klingon destroyed.\n",
                                 "All Klingons have been destroyed.\n"});
}

TEST_F(Romulan, StaysWithTheShipIntoAQuadrantThatAnnouncesNone) {
    romulanAt(6, 7);
    io.random().setState(RandomGenerator::modulus / 2);  // no storm
    draws({0.9f});                                       // no damage-control event
    // The Romulan takes its turn during the ship's move; a step of 0 in both directions keeps it
    // at (6, 7) for the checks below.
    steps(0.5f, 0.5f);
    answer({"1", "1"});
    // The rest has meaning only if the ship really crossed into another quadrant, so the test
    // stops here otherwise.
    ASSERT_EQ(moveShip(game), Continuation::EnterQuadrant);
    draws({0.9f, 0.5f});  // no Death Planet, no Romulan placed
    enterQuadrant(game);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(game.romulanRow, 6);
    EXPECT_EQ(game.romulanCol, 7);
    EXPECT_EQ(transcript().find("Quadrant contains Invisible Romulan!"), std::string::npos);
}

}  // namespace
}  // namespace quirdal
