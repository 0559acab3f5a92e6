/*
 * Runs turns of moveShip against a scripted game and checks where the ship ends, what the turn
 * costs and how it ends. The tests set up the sector map, queue random fractions and typed
 * answers, then read the game state, transcript, screen colours and tones. Fractions are queued in
 * the order the turn takes them: enemy fire, damage-control event, a stop on the way, energy
 * drain, Romulan. One queued out of that order goes to the wrong step and changes the outcome.
 * Turns that end the mission run inside endingOf; the others return a Continuation.
 */
#include "navigation/warp_movement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/case_printer.h"
#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal {
namespace {

using testing::endingOf;
using testing::expectInOrder;
using testing::GameFixture;
using testing::occurrences;

// The figures in the tests start from the fixture's game: the ship at sector (4, 4) of quadrant
// (4, 4), 2000 energy, 1000 shields, stardate 2500 and a time limit of 2540.
class WarpMovement : public GameFixture {
  protected:
    // The compass is drawn above the cursor: start low enough for all of it.
    WarpMovement() { io.setCursor(20, 1); }
    // The storm looks at the fraction drawn last: make it 0.5, well above the storm's 0.1.
    void calmSpace() { io.random().setState(RandomGenerator::modulus / 2); }
    // The damage-control event's draw, with no event.
    void noEvent() { draws({0.9f}); }
    // Queues both answers and runs one turn. It suits turns that come back; a test that expects
    // the mission to end calls answer itself and runs moveShip inside endingOf.
    Continuation move(const std::string& course, const std::string& warp) {
        answer({course, warp});
        return moveShip(game);
    }
    // The position is held twice, as coordinates in the game and as a glyph on the sector map, and
    // a move has to change both. Checking them together catches a ship drawn where the coordinates
    // no longer point.
    void expectShipAt(float row, float col) {
        EXPECT_EQ(game.sectorRow, row);
        EXPECT_EQ(game.sectorCol, col);
        EXPECT_TRUE(cellHolds(game, row, col, glyph::enterprise));
    }
    // One Klingon shot of energy 200 from distance 2: the hit factor 2.5 gives 250, four
    // tones, and a damage test that spares every device.
    void shot() { draws({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f}); }
};

// The foreground colour of the first character of `text` on the screen (0 when not shown).
int colourOf(const Screen& screen, const std::string& text) {
    for (int row = 1; row <= textRows; ++row) {
        const std::size_t at = screen.rowText(row).find(text);
        // find counts from 0 and screen columns from 1, hence the added 1. The topmost match wins,
        // and a text split over two rows is not found.
        if (at != std::string::npos) return screen.at(row, static_cast<int>(at) + 1).fg;
    }
    return 0;
}

// Both differ from the 0 that colourOf gives for a missing text, so a colour check also fails when
// the text is not on the screen.
constexpr int highlight = 15, normal = 7;

// The course is kept as the player types it, so reading the number is part of the test. The end
// sector depends on where the suite starts the ship: (4, 4) for CourseSteps, (5, 5) for
// FractionalCourse.
struct CourseCase {
    const char* course;
    float row, col;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CourseCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CourseCase& c, std::ostream* os) {
    testing::printFields(os, c.course, c.row, c.col);
}

class CourseSteps : public WarpMovement, public ::testing::WithParamInterface<CourseCase> {};

// Two steps from (4, 4), sector by sector as the course table points.
TEST_P(CourseSteps, TwoStepsInsideTheQuadrant) {
    const CourseCase& c = GetParam();
    calmSpace();
    noEvent();
    // Warp 0.25 is 8 x 0.25 = 2 steps at 5 units each, so 2000 goes down to 1990. Course 2 steps
    // by (-1, 1): (4, 4), (3, 5), (2, 6).
    EXPECT_EQ(move(c.course, "0.25"), Continuation::CommandCycle);
    expectShipAt(c.row, c.col);
    // The sector left behind must be cleared, or the map would show two ships.
    EXPECT_TRUE(cellHolds(game, 4, 4, glyph::empty));
    EXPECT_EQ(game.energy, 1990);
    EXPECT_EQ(game.stardate, 2500);  // below warp 1 inside the quadrant no time passes
    // The chance grows with moves that spend time. This one spends none, so the starting value
    // stays.
    EXPECT_EQ(game.deathPlanetChance, 0.05f);
}

// Course 1 raises the column, 3 lowers the row, 5 lowers the column and 7 raises the row, with the
// diagonals between them. Course 9 closes the circle and lands where course 1 does.
INSTANTIATE_TEST_SUITE_P(WholeCourses, CourseSteps,
                         ::testing::Values(CourseCase{"1", 4, 6}, CourseCase{"2", 2, 6},
                                           CourseCase{"3", 2, 4}, CourseCase{"4", 2, 2},
                                           CourseCase{"5", 4, 2}, CourseCase{"6", 6, 2},
                                           CourseCase{"7", 6, 4}, CourseCase{"8", 6, 6},
                                           CourseCase{"9", 4, 6}));

class FractionalCourse : public WarpMovement, public ::testing::WithParamInterface<CourseCase> {};

// From (5, 5): every step floors each component, so a fraction moves like a whole course.
TEST_P(FractionalCourse, StepsLikeAWholeCourse) {
    const CourseCase& c = GetParam();
    placeShip(5, 5);
    calmSpace();
    noEvent();
    EXPECT_EQ(move(c.course, "0.25"), Continuation::CommandCycle);
    expectShipAt(c.row, c.col);
}

INSTANTIATE_TEST_SUITE_P(BetweenWholeCourses, FractionalCourse,
                         ::testing::Values(CourseCase{"1.5", 3, 7},    // like 2
                                           CourseCase{"2.5", 3, 5},    // like 3
                                           CourseCase{"3.5", 3, 3},    // like 4
                                           CourseCase{"4.5", 3, 3},    // like 4
                                           CourseCase{"5.5", 5, 3},    // like 5
                                           CourseCase{"6.5", 7, 3},    // like 6
                                           CourseCase{"7.5", 7, 5},    // like 7
                                           CourseCase{"8.5", 5, 7}));  // like 1

// A move too short for a single step is still a turn: the Klingon fires, devices are repaired and
// damaged, the Death Planet drains energy and the Romulan acts. All of them are set up at once, so
// the queue below also fixes the order in which they take their fractions.
TEST_F(WarpMovement, BelowOneStepTheWholeTurnStillHappens) {
    placeKlingon(1, 4, 6, 200);
    placeObject(2, 2, glyph::deathPlanet);
    game.romulanPresent = 1;
    game.romulanRow = 6;
    game.romulanCol = 6;
    game.damage[device::longRangeSensors] = -2;
    calmSpace();
    shot();
    draws({0.1f, 0.5f, 0.5f});        // an event: device 5 loses 0.35
    draws({0.5f, 0.5f, 0.5f, 0.5f});  // the drain: cue, energy halved, Cruiser
    draws({0.5f, 0.5f, 0.5f, 0.5f});  // the Romulan stays put, cue
    EXPECT_EQ(move("1", "0.12"), Continuation::CommandCycle);  // 8 x 0.12 < 1: no step
    expectShipAt(4, 4);
    // The shot takes 250 of the 1000 shields, the turn's repair brings the sensors from -2 to -1,
    // and no step is charged: the 1000 units of energy left are exactly half of 2000.
    EXPECT_EQ(game.shields, 750);
    EXPECT_EQ(game.damage[device::longRangeSensors], -1);
    EXPECT_FLOAT_EQ(game.damage[device::photonTubes], -0.35f);
    EXPECT_EQ(game.energy, 1000);
    EXPECT_EQ(game.stardate, 2500);
    EXPECT_EQ(game.deathPlanetChance, 0.05f);
    // An empty queue shows that no scripted part of the turn was skipped, since it would have left
    // its fractions behind.
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    expectInOrder(transcript(), {" 250  unit hit on Enterprise from Klingon at  4 , 6 \n",
                                 "Damage Control Report:\n", "Photon Tubes", " damaged\n",
                                 "Energy sucked out of Enterprise by Mystery Death Planet.\n",
                                 "Romulan has moved.\n"});
}

// Both answers leave before the warp question and before any fraction is drawn. The Klingon on the
// same row therefore does not fire, and the caller gets CommandPrompt instead of the CommandCycle
// of a finished turn.
TEST_F(WarpMovement, CourseZeroCancelsWithNothingElseHappening) {
    placeKlingon(1, 4, 6, 200);
    for (const char* course : {"0", ""}) {
        answer({course});
        EXPECT_EQ(moveShip(game), Continuation::CommandPrompt);
        EXPECT_EQ(io.random().drawCount(), 0u);
        EXPECT_EQ(game.shields, 1000);
        EXPECT_EQ(game.energy, 2000);
        expectShipAt(4, 4);
        EXPECT_EQ(transcript().find("Warp Factor"), std::string::npos);
    }
}

TEST_F(WarpMovement, OutOfRangeAnswersAskAgainSilently) {
    calmSpace();
    noEvent();
    // Read in order: 9.5 and 0.5 are refused as courses. Then 3 is taken, but warp 8.5 sends the
    // player back to the course question, and so does -0.25 after the second 3. The last pair is
    // accepted. That makes five course questions and three warp questions.
    answer({"9.5", "0.5", "3", "8.5", "3", "-0.25", "3", "0"});
    EXPECT_EQ(moveShip(game), Continuation::CommandCycle);  // warp 0 is accepted
    const std::string text = transcript();
    EXPECT_EQ(occurrences(text, "Directions"), 5);
    EXPECT_EQ(occurrences(text, "Course (1-9):? "), 5);
    EXPECT_EQ(occurrences(text, "Warp Factor (0-9):? "), 3);
    EXPECT_EQ(text.find("Warp engines"), std::string::npos);
    EXPECT_EQ(text.find("Recommencer"), std::string::npos);
    expectShipAt(4, 4);
}

TEST_F(WarpMovement, DamagedEnginesAllowOneSector) {
    game.damage[device::warpEngines] = -2;
    calmSpace();
    noEvent();
    // 8 x 0.2 = 1.6 is cut to one step, which costs 5 units. The next test shows the same engines
    // refusing 0.3.
    EXPECT_EQ(move("1", "0.2"), Continuation::CommandCycle);
    expectShipAt(4, 5);
    EXPECT_EQ(game.energy, 1995);
    EXPECT_EQ(game.damage[device::warpEngines], -1);  // the move's repair comes after the test
}

// The refusal goes back to the course question without spending the turn. The closing 0 then
// cancels, so the energy is untouched and the engines are not repaired from their -2.
TEST_F(WarpMovement, DamagedEnginesRefuseMoreThanImpulse) {
    game.damage[device::warpEngines] = -2;
    answer({"1", "0.3", "0"});
    EXPECT_EQ(moveShip(game), Continuation::CommandPrompt);
    const std::string text = transcript();
    expectInOrder(text, {"Warp Factor (0-9):? 0.3\n", "Warp engines are damaged.\n",
                         "Maximum impulse speed is warp .1\n", "Directions", "Course (1-9):? 0"});
    EXPECT_EQ(occurrences(text, "Directions"), 2);
    // The refusal's cue sounds two tones. It also draws two fractions, which the storm test below
    // depends on.
    EXPECT_EQ(output.tones().size(), 2u);
    EXPECT_EQ(colourOf(io.screen(), "Warp engines are damaged."), highlight);
    EXPECT_EQ(colourOf(io.screen(), "Maximum impulse speed is warp .1"), highlight);
    // The question after the warning must be back in the normal colour, which shows that the
    // highlight is not left on.
    EXPECT_EQ(colourOf(io.screen(), "Course (1-9):? 0"), normal);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.damage[device::warpEngines], -2);
    expectShipAt(4, 4);
}

// The refusal's cue draws last, so its second fraction is the storm's; the storm's warp
// factor 8 x 0.05 = 0.4 is not held to the impulse limit: course 4.95, three steps to (1, 1).
TEST_F(WarpMovement, AStormAfterTheEngineRefusalIsNotHeldToImpulse) {
    game.damage[device::warpEngines] = -2;
    // calmSpace is not used here, because the fraction that raises the storm has to come from the
    // refusal's own draws: 0.05 is under the storm's 0.1.
    draws({0.5f, 0.05f});  // the refusal's cue
    draws({0.5f, 0.5f});   // the storm's cue
    noEvent();
    answer({"1", "0.3", "1", "0.2"});
    EXPECT_EQ(moveShip(game), Continuation::CommandCycle);
    expectShipAt(1, 1);
    // Three steps at 5 units each. The typed warp 0.2 would have been one step and left 1995.
    EXPECT_EQ(game.energy, 1985);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    expectInOrder(transcript(), {"Warp engines are damaged.\n", "Warp Factor (0-9):? 0.2\n",
                                 "Space Storm sends Enterprise off course!\n"});
}

// endRow and endCol are the last free sector before the star, while sectorLine names the star's
// own sector. The expected energy is 2000 less the cost of the stop and less 5 units for each step
// of the whole distance asked for, walked or not.
struct StopCase {
    float starRow, starCol;
    const char* course;
    const char* warp;
    // The stop costs 5 units plus the whole part of 100 times this fraction, so 0.5 gives 55.
    float costFraction;
    float endRow, endCol;
    float energy, stardate, chance;
    const char* sectorLine;
    const char* costLine;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    testing::printFields(os, c.course, c.warp, c.starRow, c.starCol);
}

class BadNavigation : public WarpMovement, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BadNavigation, StopsBeforeTheObstacleAndPaysForEveryStep) {
    const StopCase& c = GetParam();
    placeObject(c.starRow, c.starCol, glyph::star);
    calmSpace();
    noEvent();
    // The stop draws two fractions for its cue before the one for its cost, so costFraction has to
    // be the third. The event comes earlier in the turn and takes its fraction first.
    draws({0.5f, 0.5f, c.costFraction});
    EXPECT_EQ(move(c.course, c.warp), Continuation::CommandCycle);
    expectShipAt(c.endRow, c.endCol);
    EXPECT_TRUE(cellHolds(game, c.starRow, c.starCol, glyph::star));
    EXPECT_EQ(game.energy, c.energy);
    EXPECT_EQ(game.stardate, c.stardate);
    EXPECT_FLOAT_EQ(game.deathPlanetChance, c.chance);
    expectInOrder(transcript(),
                  {"\nWarp engines shut down at sector \n", c.sectorLine, c.costLine});
}

// 0.99999994 is about the largest single below 1: a hundred times that is cut to 99, and the stop
// costs 104. With eight steps charged, 2000 - 104 - 40 = 1856, although two were walked. The
// fraction 0 gives the lowest cost: 2000 - 5 - 40 = 1955.
INSTANTIATE_TEST_SUITE_P(
    Obstacles, BadNavigation,
    ::testing::Values(
        // The first step is blocked: back on the start sector, 55 + 5 x 4.
        StopCase{3, 4, "3", "0.5", 0.5f, 4, 4, 1925, 2500, 0.05f,
                 " 3 , 4  due to bad navigation.\n", "Stop uses  55  energy units.\n"},
        // Two sectors walked, the third blocked; warp 1 still spends its stardate.
        StopCase{4, 7, "1", "1", 0.99999994f, 4, 6, 1856, 2501, 0.06f,
                 " 4 , 7  due to bad navigation.\n", "Stop uses  104  energy units.\n"},
        StopCase{4, 7, "1", "1", 0.0f, 4, 6, 1955, 2501, 0.06f, " 4 , 7  due to bad navigation.\n",
                 "Stop uses  5  energy units.\n"}));

TEST_F(WarpMovement, TheStopIsReportedInHighlightAndItsCostInNormalColours) {
    placeObject(3, 4, glyph::star);
    calmSpace();
    noEvent();
    draws({0.5f, 0.5f, 0.5f});
    move("3", "0.5");
    EXPECT_EQ(colourOf(io.screen(), "Warp engines shut down at sector "), highlight);
    EXPECT_EQ(colourOf(io.screen(), " 3 , 4  due to bad navigation."), highlight);
    // The colour is back to normal before the cost line, although that line belongs to the same
    // report.
    EXPECT_EQ(colourOf(io.screen(), "Stop uses  55  energy units."), normal);
}

TEST_F(WarpMovement, StopCostBelowZeroDestroysAtOnce) {
    placeObject(3, 4, glyph::star);
    // 54 - 55 = -1. The stop is tested on energy alone, so the 100 units in the shields do not
    // save the ship.
    game.energy = 54;
    game.shields = 100;
    calmSpace();
    noEvent();
    draws({0.5f, 0.5f, 0.5f});
    answer({"3", "0.5"});
    EXPECT_EQ(endingOf([&] { moveShip(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(game.energy, -1);    // no charge for the steps
    EXPECT_EQ(game.sectorRow, 3);  // not moved back
    expectInOrder(transcript(),
                  {"Stop uses  55  energy units.\n", "The Enterprise has been destroyed."});
}

TEST_F(WarpMovement, StopCostDownToZeroGoesOn) {
    placeObject(3, 4, glyph::star);
    // 55 - 55 = 0 passes, since the stop destroys the ship just below zero. The four steps then
    // take 20 more, hence the -20 at the end.
    game.energy = 55;
    game.shields = 100;
    calmSpace();
    noEvent();
    draws({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(move("3", "0.5"), Continuation::CommandCycle);
    expectShipAt(4, 4);
    EXPECT_EQ(game.energy, -20);  // the step charge is not tested by the move
}

// A move that leaves its quadrant is worked out on one grid for the whole galaxy, where a
// coordinate is 8 x quadrant + sector: sector 5 of quadrant column 4 is column 37. A multiple of 8
// is sector 8 of the quadrant before. barrier tells whether the move ran past the galaxy's edge,
// where the quadrant is held within 1 to 8.
struct LandingCase {
    float quadrantRow, quadrantCol, sectorRow, sectorCol;
    const char* course;
    const char* warp;
    float endQuadrantRow, endQuadrantCol, endSectorRow, endSectorCol;
    float energy, stardate;
    bool barrier;
};

void PrintTo(const LandingCase& c, std::ostream* os) {
    testing::printFields(os, c.course, c.warp, c.quadrantRow, c.quadrantCol, c.sectorRow,
                         c.sectorCol);
}

class QuadrantChange : public WarpMovement, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(QuadrantChange, LandsWhereTheWholeDistanceLeads) {
    const LandingCase& c = GetParam();
    game.quadrantRow = c.quadrantRow;
    game.quadrantCol = c.quadrantCol;
    placeShip(c.sectorRow, c.sectorCol);
    calmSpace();
    noEvent();
    // A stop at the barrier returns EnterQuadrant too, even in the case that ends in the very
    // quadrant and sector it started from.
    EXPECT_EQ(move(c.course, c.warp), Continuation::EnterQuadrant);
    EXPECT_EQ(game.quadrantRow, c.endQuadrantRow);
    EXPECT_EQ(game.quadrantCol, c.endQuadrantCol);
    EXPECT_EQ(game.sectorRow, c.endSectorRow);
    EXPECT_EQ(game.sectorCol, c.endSectorCol);
    EXPECT_EQ(game.energy, c.energy);
    // Leaving the quadrant spends the warp factor as time even below warp 1, so 0.625 gives
    // 2500.625. The fractions used are exact in binary, which is why a plain comparison will do.
    EXPECT_EQ(game.stardate, c.stardate);
    EXPECT_FLOAT_EQ(game.deathPlanetChance, 0.06f);
    const std::vector<std::string> barrierLines = {
        "You have tried to cross the", "Negative Energy Barrier.", "Emergency stop requires 100",
        "units of energy."};
    const std::vector<std::string> lines = transcriptLines();
    // std::search looks for the four lines as one unbroken run and returns the end of the
    // transcript when there is none.
    const auto found =
        std::search(lines.begin(), lines.end(), barrierLines.begin(), barrierLines.end());
    EXPECT_EQ(found != lines.end(), c.barrier);
    // The barrier sounds a cue of two tones; an ordinary crossing is silent.
    EXPECT_EQ(output.tones().size(), c.barrier ? 2u : 0u);
}

// In the first case column 37 plus 8 steps is 45, sector 5 of quadrant column 5, for 5 x 8 = 40
// units. In the fourth, row 36 - 4 x 0.5 = 34 is sector 2 of quadrant row 4; the floored steps
// used inside a quadrant would lose a whole row each time.
INSTANTIATE_TEST_SUITE_P(
    Landings, QuadrantChange,
    ::testing::Values(LandingCase{4, 4, 3, 5, "1", "1", 4, 5, 3, 5, 1960, 2501, false},
                      // Column 32 is sector 8 of quadrant column 3.
                      LandingCase{4, 4, 3, 5, "5", "0.625", 4, 3, 3, 8, 1975, 2500.625f, false},
                      // Row 32 is sector 8 of quadrant row 3.
                      LandingCase{4, 4, 4, 4, "3", "0.5", 3, 4, 8, 4, 1980, 2500.5f, false},
                      // The true vector (-0.5, 1) lands away from the stepped line of course 2.
                      LandingCase{4, 4, 4, 8, "1.5", "0.5", 4, 5, 2, 4, 1980, 2500.5f, false},
                      // The barrier: 100 + 5 x 8 units, the sector as found.
                      LandingCase{1, 4, 2, 5, "3", "1", 1, 4, 2, 5, 1860, 2501, true},
                      // Warp 8 is 64 sectors: 5 x 64 units.
                      LandingCase{1, 1, 1, 1, "8", "8", 8, 8, 1, 1, 1580, 2508, true},
                      // Course 1 + 7589693/2^23 at 63 steps: 65 - 63 x 0.904761910... is 8 -
                      // 3/2^23, which is 8 - 2^-21 once rounded: row 7 of quadrant row 0. Rounding
                      // 63 x the step to single first would give exactly 8, that is sector 8.
                      LandingCase{8, 1, 1, 1, "1.90476191", "7.875", 1, 8, 7, 8, 1585, 2507.875f,
                                  true}));

TEST_F(WarpMovement, ReachingTheTimeLimitExactlyIsAllowed) {
    // 2539 + 1 = 2540 is the limit itself, and the mission ends just beyond it. The first half of
    // the test leaves the quadrant; the second has a star that keeps the ship inside, since both
    // ways spend time.
    game.stardate = 2539;
    calmSpace();
    noEvent();
    EXPECT_EQ(move("1", "1"), Continuation::EnterQuadrant);
    EXPECT_EQ(game.stardate, 2540);

    // The same game goes on after the first move, so the position, the date and the fraction the
    // storm looks at are all set again.
    placeShip(4, 4);
    placeObject(4, 7, glyph::star);
    game.stardate = 2539;
    calmSpace();
    noEvent();
    draws({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(move("1", "1"), Continuation::CommandCycle);
    EXPECT_EQ(game.stardate, 2540);
}

// The drain takes its share of what the move left: 2000 - 55 - 5 x 8 = 1905, halved to 952.
// The time limit is tested after the drain.
TEST_F(WarpMovement, TheDrainFollowsTheChargeAndPrecedesTheTimeLimit) {
    // The star stops the ship on row 7, inside the quadrant, while warp 1 still spends its whole
    // stardate and pays for eight steps.
    placeObject(8, 4, glyph::star);
    placeObject(2, 2, glyph::deathPlanet);
    game.stardate = 2539.5f;
    calmSpace();
    noEvent();
    draws({0.5f, 0.5f, 0.5f});        // the stop: cue, cost 55
    draws({0.5f, 0.5f, 0.5f, 0.5f});  // the drain: cue, energy, Cruiser
    answer({"7", "1"});
    EXPECT_EQ(endingOf([&] { moveShip(game); }), MissionEnding::TimeOut);
    // 1905 / 2 = 952.5 is cut to 952. Had the time limit been tested before the drain, 1905 would
    // be left here.
    EXPECT_EQ(game.energy, 952);
    EXPECT_EQ(game.sectorRow, 7);
    expectInOrder(transcript(), {"Stop uses  55  energy units.\n",
                                 "Energy sucked out of Enterprise by Mystery Death Planet.\n",
                                 "IT IS STARDATE  2540.5 \n"});
}

// The parameter chooses how the move goes: true puts a star in the way and keeps the ship in its
// quadrant, false lets it leave. The time limit has to hold both ways.
class TimeOut : public WarpMovement, public ::testing::WithParamInterface<bool> {};

TEST_P(TimeOut, PassingTheLimitEndsTheMissionBeforeTheRomulanMoves) {
    const bool staysInQuadrant = GetParam();
    game.stardate = 2539.5f;
    game.romulanPresent = 1;
    game.romulanRow = game.romulanCol = 8;
    calmSpace();
    noEvent();
    if (staysInQuadrant) {
        placeObject(4, 7, glyph::star);
        draws({0.5f, 0.5f, 0.5f});
    }
    answer({"1", "1"});
    EXPECT_EQ(endingOf([&] { moveShip(game); }), MissionEnding::TimeOut);
    const std::string text = transcript();
    expectInOrder(text, {"IT IS STARDATE  2540.5 \n", "TIME HAS RUN OUT.\n"});
    // A Romulan who takes his turn is reported even when he stays put, so the missing name shows
    // that the mission ended before he acted.
    EXPECT_EQ(text.find("Romulan"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothWays, TimeOut, ::testing::Bool());

// lastFraction is the fraction drawn last before the move. When it raises a storm, the storm's
// warp factor is 8 times that fraction and replaces the typed one, so the end sector and the
// energy follow the storm, not the answers.
struct StormCase {
    float lastFraction;
    const char* course;
    const char* warp;
    float startCol;
    float endRow, endCol;
    float energy;
    bool storm;
};

void PrintTo(const StormCase& c, std::ostream* os) {
    testing::printFields(os, c.course, c.warp, c.lastFraction, c.storm);
}

class SpaceStorm : public WarpMovement, public ::testing::WithParamInterface<StormCase> {};

TEST_P(SpaceStorm, BendsTheCourseWithTheFractionDrawnLast) {
    const StormCase& c = GetParam();
    placeShip(4, c.startCol);
    // Queued and drawn at once, so that it is the last fraction before the move and is not left
    // over for the turn to take.
    draws({c.lastFraction});
    io.nextFraction();
    // The storm's cue draws before the event does. Without a storm these two would stay at the
    // head of the queue and the event would take the first.
    if (c.storm) draws({0.5f, 0.5f});
    noEvent();
    EXPECT_EQ(move(c.course, c.warp), Continuation::CommandCycle);
    expectShipAt(c.endRow, c.endCol);
    EXPECT_EQ(game.energy, c.energy);
    // The typed warp 1 would have spent a stardate; the storm's 0.4 and 0.8 spend none inside the
    // quadrant.
    EXPECT_EQ(game.stardate, 2500);
    const bool announced =
        transcript().find("\nSpace Storm sends Enterprise off course!\n") != std::string::npos;
    EXPECT_EQ(announced, c.storm);
}

// In the first case 8 x 0.4 = 3.2 gives three steps, and -0.05 is floored to -1, so the row falls
// with every step. In the second 8 x 0.8 = 6.4 gives six, and 0.95 is floored to 0, so the row
// stays at 4. The last two fractions sit on either side of the limit: 0.1 still raises a storm,
// 0.1000001 does not.
INSTANTIATE_TEST_SUITE_P(Storms, SpaceStorm,
                         ::testing::Values(
                             // Course 4.95 at warp 0.4: three steps of (-0.05, -1).
                             StormCase{0.05f, "1", "1", 4, 1, 1, 1985, true},
                             // Course 5.95 at warp 0.8: six steps of (0.95, -1).
                             StormCase{0.1f, "3", "1", 8, 4, 2, 1970, true},
                             StormCase{0.1000001f, "3", "0.25", 4, 2, 4, 1990, false}));

TEST_F(WarpMovement, LeavingTheQuadrantStillCostsOneVolley) {
    placeKlingon(1, 4, 6, 200);
    calmSpace();
    // Enemy fire comes before the damage-control event, so the shot is queued ahead of noEvent.
    shot();
    noEvent();
    EXPECT_EQ(move("5", "1"), Continuation::EnterQuadrant);
    EXPECT_EQ(game.shields, 750);
    // Column 8 x 4 + 4 = 36 less 8 steps is 28, sector 4 of quadrant column 3.
    EXPECT_EQ(game.quadrantCol, 3);
    EXPECT_EQ(game.sectorCol, 4);
    EXPECT_EQ(occurrences(transcript(), "unit hit on Enterprise"), 1);
}

TEST_F(WarpMovement, FireThatBreaksTheShieldsEndsTheMissionBeforeTheMove) {
    placeKlingon(1, 4, 6, 200);
    // 249 - 250 = -1. The mission ends during the fire, so no fraction is queued for the event,
    // and quadrant, energy and position stay as they were.
    game.shields = 249;
    calmSpace();
    shot();
    answer({"5", "1"});
    EXPECT_EQ(endingOf([&] { moveShip(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(game.shields, -1);
    EXPECT_EQ(game.quadrantCol, 4);
    EXPECT_EQ(game.energy, 2000);
    expectShipAt(4, 4);
}

TEST_F(WarpMovement, ShieldsAtExactlyZeroAfterFireMoveOn) {
    placeKlingon(1, 4, 6, 200);
    // 250 - 250 = 0 is still enough, as it is for the energy after a stop: the ship is lost below
    // zero, not at it.
    game.shields = 250;
    calmSpace();
    shot();
    noEvent();
    EXPECT_EQ(move("5", "1"), Continuation::EnterQuadrant);
    EXPECT_EQ(game.shields, 0);
}

// Advice needs at most 500 units of energy, at least 500 units in the shields and no Klingon. The
// cases sit on both sides of each limit: 500 against 500.5 for energy, 500 against 499.5 for
// shields.
struct AdviceCase {
    float energy, shields;
    bool klingon;
    std::vector<std::string> lines;  // empty: no advice
};

void PrintTo(const AdviceCase& c, std::ostream* os) {
    testing::printFields(os, c.energy, c.shields, c.klingon);
}

class LowEnergyAdvice : public WarpMovement, public ::testing::WithParamInterface<AdviceCase> {};

TEST_P(LowEnergyAdvice, OnlyWithoutKlingons) {
    const AdviceCase& c = GetParam();
    game.energy = c.energy;
    game.shields = c.shields;
    calmSpace();
    if (c.klingon) {
        // The hit leaves 1000 - 250 = 750 in the shields, still above 500, so it is the Klingon
        // that holds back the advice and not weak shields.
        placeKlingon(1, 4, 6, 200);
        shot();
    }
    noEvent();
    // Warp 0.125 is one step of 5 units. The expected advice shows the full 500, so it has to be
    // printed before the step is charged.
    EXPECT_EQ(move("7", "0.125"), Continuation::CommandCycle);
    const std::vector<std::string> lines = transcriptLines();
    const std::string text = transcript();
    if (c.lines.empty()) {
        EXPECT_EQ(text.find("Suggest"), std::string::npos);
        return;
    }
    const auto found = std::search(lines.begin(), lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_NE(found, lines.end()) << text;
    for (const std::string& line : c.lines)
        EXPECT_EQ(colourOf(io.screen(), line), highlight);
    // A line printed afterwards takes the colour the turn left behind, which must not be the
    // highlight of the advice.
    io.printLine("[after the move]");
    EXPECT_EQ(colourOf(io.screen(), "[after the move]"), normal);
}

INSTANTIATE_TEST_SUITE_P(Advice, LowEnergyAdvice,
                         ::testing::Values(AdviceCase{500,
                                                      500,
                                                      false,
                                                      {"You have  500  units of energy.",
                                                       "Suggest you get some from your",
                                                       "shields which have  500  units"}},
                                           AdviceCase{123.5f,
                                                      777,
                                                      false,
                                                      {"You have  123.5  units of energy.",
                                                       "Suggest you get some from your",
                                                       "shields which have  777  units"}},
                                           AdviceCase{500.5f, 1000, false, {}},
                                           AdviceCase{500, 499.5f, false, {}},
                                           AdviceCase{400, 1000, true, {}}));

TEST_F(WarpMovement, NinetySixTimeSpendingMovesMakeTheDeathPlanetCertain) {
    // 96 moves cost 40 units and one stardate each, more than the usual 2000 units and 40
    // stardates allow. From quadrant column 8 on, each move also pays 100 units at the barrier.
    game.energy = 1000000;
    game.missionLength = 1000;
    for (int moves = 1; moves <= 96; ++moves) {
        // Every move draws fractions of its own, so the one the storm looks at is set again each
        // time round.
        calmSpace();
        noEvent();
        EXPECT_EQ(move("1", "1"), Continuation::EnterQuadrant);
        // 0.05 + 95 x 0.01 = 1 is not yet above 1, and the next move makes it so. Rounding in the
        // repeated sum must not carry it over one move early.
        if (moves == 95) {
            EXPECT_LE(game.deathPlanetChance, 1.0f);
        }
    }
    EXPECT_GT(game.deathPlanetChance, 1.0f);
}

TEST_F(WarpMovement, MovingOntoTheRomulanIsFatal) {
    // The Romulan is set by his coordinates alone, with no glyph placed on the map, so the ship's
    // two steps are not stopped as they would be by a star.
    game.romulanPresent = 1;
    game.romulanRow = 4;
    game.romulanCol = 6;
    calmSpace();
    noEvent();
    answer({"1", "0.25"});
    EXPECT_EQ(endingOf([&] { moveShip(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(game.energy, 1990);  // charged before the Romulan's turn
    expectInOrder(transcript(), {"\nAAAAAGGGGGHHHHH  .....  Romulan destroys Enterprise!\n",
                                 "The Enterprise has been destroyed."});
}

TEST_F(WarpMovement, RomulanImpactAfterLeavingRewritesTheQuadrantLeftBehind) {
    placeObject(2, 2, glyph::star);
    // placeObject has counted the star in the galaxy's entry for this quadrant. The change from 1
    // to 0 below means nothing without that.
    ASSERT_EQ(game.galaxy(4, 4), 1);
    // This entry must survive. The ship is already in quadrant column 5 when the Romulan moves, so
    // writing through its current position would change this entry instead of the one at (4, 4).
    game.galaxy(4, 5) = 205;
    game.romulanPresent = 1;
    game.romulanRow = 2;
    game.romulanCol = 3;
    calmSpace();
    noEvent();
    draws({0.5f, 0.1f});  // row step 0, column step -1: onto the star
    EXPECT_EQ(move("1", "1"), Continuation::EnterQuadrant);
    EXPECT_EQ(game.quadrantCol, 5);
    EXPECT_EQ(game.galaxy(4, 4), 0);
    EXPECT_EQ(game.galaxy(4, 5), 205);
    EXPECT_EQ(game.statistics.starsDestroyed, 1);
    EXPECT_TRUE(cellHolds(game, 2, 2, glyph::empty));
    expectInOrder(transcript(), {"\nRomulan has moved.\n", "Star destroyed.\n"});
}

}  // namespace
}  // namespace quirdal
