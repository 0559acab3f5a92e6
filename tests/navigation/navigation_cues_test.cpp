// Where the cues of moving, jumping and idling sound among the texts: every tone draws a
// fraction, so its place is part of what the player gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entities/invisible_romulan.h"
#include "navigation/hyperspace.h"
#include "navigation/idle.h"
#include "navigation/warp_movement.h"
#include "support/case_printer.h"
#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

// An expected text joins cue(2), the transcript's form of a two-tone cue, directly to its
// neighbouring lines. The match therefore fails if the cue sounds elsewhere or if anything is
// printed in between.
class NavigationCues : public CueFixture {
  protected:
    // The compass is drawn above the cursor: start low enough for all of it.
    NavigationCues() { io.setCursor(20, 1); }
    // The storm looks at the fraction drawn last: make it 0.5.
    void calmSpace() { io.random().setState(RandomGenerator::modulus / 2); }
    void expectContains(const std::string& part) {
        const std::string text = transcript();
        EXPECT_NE(text.find(part), std::string::npos) << "missing: \"" << part << "\"\n" << text;
    }
};

TEST_F(NavigationCues, StormCueComesBeforeItsMessage) {
    draws({0.05f});
    // Uses up the 0.05 so that it is the fraction drawn last when moveShip starts; this low value
    // brings on the storm, where calmSpace() would prevent it.
    io.nextFraction();
    draws({0.5f, 0.5f, 0.9f});  // the storm's cue, no damage-control event
    answer({"1", "1"});
    moveShip(game);
    expectContains("Warp Factor (0-9):? 1\n" + cue(2) +
                   "Space Storm sends Enterprise off course!\n");
}

TEST_F(NavigationCues, RefusedWarpFactorCueBeforeBothLines) {
    game.damage[device::warpEngines] = -1;
    // 0.3 is above the .1 allowed with damaged engines; the 0 answers the question that follows
    // the refusal.
    answer({"1", "0.3", "0"});
    moveShip(game);
    expectContains("Warp Factor (0-9):? 0.3\n" + cue(2) +
                   "Warp engines are damaged.\nMaximum impulse speed is warp .1\n");
}

TEST_F(NavigationCues, LowEnergyAdviceCueBeforeItsThreeLines) {
    game.energy = 400;
    game.shields = 600;
    calmSpace();
    // The advice sounds before the event check, so its two tones come first in the queue and the
    // 0.9 last.
    draws({0.5f, 0.5f, 0.9f});
    answer({"7", "0.125"});
    moveShip(game);
    expectContains("Warp Factor (0-9):? 0.125\n" + cue(2) +
                   "You have  400  units of energy.\nSuggest you get some from your\n"
                   "shields which have  600  units\n");
}

TEST_F(NavigationCues, BadNavigationCueBeforeTheReport) {
    // The star stands directly above the ship's sector (4, 4), and course 3 leads up, so the first
    // sector entered is blocked.
    setCell(game, 3, 4, glyph::star);
    game.starsInQuadrant = 1;
    calmSpace();
    draws({0.9f, 0.5f, 0.5f, 0.5f});  // no event; the stop's cue and cost
    answer({"3", "0.5"});
    moveShip(game);
    expectContains(cue(2) +
                   "Warp engines shut down at sector \n 3 , 4  due to bad navigation.\n"
                   "Stop uses  55  energy units.\n");
}

TEST_F(NavigationCues, BarrierCueAfterItsFourLines) {
    game.quadrantRow = 1;
    game.loadedQuadrantRow = 1;
    calmSpace();
    draws({0.9f, 0.5f, 0.5f});
    // From quadrant row 1, sector row 4, warp 1 upwards covers eight sectors and leaves the
    // galaxy.
    answer({"3", "1"});
    EXPECT_EQ(moveShip(game), Continuation::EnterQuadrant);
    const std::string text = transcript();
    const std::string lines =
        "You have tried to cross the\nNegative Energy Barrier.\nEmergency stop requires 100\n"
        "units of energy.\n";
    const std::size_t at = text.find(lines);
    ASSERT_NE(at, std::string::npos) << text;
    // Comparing the whole rest of the transcript also proves that nothing follows the cue.
    EXPECT_EQ(text.substr(at + lines.size()), cue(2));
}

// The two fractions choose the Romulan's step, row first: 0.5 means no change and 0.1 one sector
// back. From (6, 6) it stays put; from row 1 it goes to row 0, off the map, and leaves the
// quadrant.
struct RomulanCase {
    float row, col;
    float rowFraction, colFraction;
    const char* message;
};

void PrintTo(const RomulanCase& c, std::ostream* os) {
    testing::printFields(os, c.row, c.col, c.message);
}

class RomulanCues : public NavigationCues, public ::testing::WithParamInterface<RomulanCase> {};

TEST_P(RomulanCues, MessageThenCue) {
    const RomulanCase& c = GetParam();
    game.romulanPresent = 1;
    game.romulanRow = c.row;
    game.romulanCol = c.col;
    draws({c.rowFraction, c.colFraction, 0.25f, 0.5f});
    romulanTurn(game);
    EXPECT_EQ(transcript(), std::string(c.message) + cue(2));
    // The text of a cue depends on the number of tones alone, so the pitches are checked here: the
    // fraction 0.25 gives 600 and 0.5 gives 1100.
    EXPECT_EQ(output.frequencies(), (std::vector<int>{600, 1100}));
}

INSTANTIATE_TEST_SUITE_P(Turns, RomulanCues,
                         ::testing::Values(RomulanCase{6, 6, 0.5f, 0.5f, "Romulan has moved.\n"},
                                           RomulanCase{1, 5, 0.1f, 0.5f,
                                                       "Romulan has left this quadrant.\n"}));

TEST_F(NavigationCues, IdleRefusalAndWarningCuesBeforeTheirLines) {
    // The count alone brings up the warning. No Klingon needs a place on the map, because the YES
    // cancels before any shot.
    game.klingonsInQuadrant = 1;
    // Two fractions for the refusal's cue, then two for the warning's.
    draws({0.5f, 0.5f, 0.5f, 0.5f});
    answer({"40", "1", "YES"});
    idleInSpace(game);
    EXPECT_EQ(transcript(), "Enter idle period in stardates:? 40\n" + cue(2) +
                                "We can't wait that long!\n"
                                "Enter idle period in stardates:? 1\n" +
                                cue(2) +
                                "The Klingons will attack the Enterprise.\n"
                                "Cancel the idle period? (yes/no) ? YES\n");
}

// The four fractions go to the cost and the new position. The exact match of the transcript shows
// that, unlike moving and idling, a jump adds no tones between its lines.
TEST_F(NavigationCues, HyperspaceSoundsNothing) {
    draws({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(hyperspaceJump(game), Continuation::EnterQuadrant);
    EXPECT_EQ(transcript(), "Attempting Hyperspace jump!\n\nEnterprise drops into Hyperspace\n\n");
}

}  // namespace
}  // namespace quirdal::testing
