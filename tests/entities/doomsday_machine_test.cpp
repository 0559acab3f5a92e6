#include "entities/doomsday_machine.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

const std::string announcement =
    "\nAll hands alert for Kelvin Doomsday Machine!!!\nDoomsday Machine track....\n";
const std::string leaves = "Kelvin Machine leaves quadrant.\n";

class DoomsdayTest : public GameFixture {
  protected:
    // The ten tones of the announcement (600 Hz each), then the course and the start row:
    // c = 4.5 + courseFraction, start row floor(6 x rowFraction + 3).
    void startPassage(float courseFraction, float rowFraction) {
        for (int i = 0; i < 10; ++i)
            draws({0.25f});
        draws({courseFraction, rowFraction});
    }
    void clearOutput() {
        transcript();
        output.clearRecords();
    }
};

TEST_F(DoomsdayTest, TheShipOnTheFirstTrackPointIsEatenAtOnce) {
    placeShip(5, 8);
    startPassage(0.5f, 0.4f);  // course 5.0, start row floor(5.4) = 5
    for (int i = 0; i < 20; ++i)
        draws({0.0f});
    EXPECT_EQ(endingOf([&] { doomsdayPassage(game); }), MissionEnding::Destroyed);
    EXPECT_EQ(transcript(),
              announcement +
                  "    5.0 ,  8.0\n"
                  "*** Munch Chomp Burp ... no more Enterprise ***!!!\n"
                  "\n"  // the leading empty line of the destruction
                  "\n"
                  "The Enterprise has been destroyed.\n");
    // Ten tones of the announcement and twenty of the end; no step was taken.
    ASSERT_EQ(output.tones().size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(output.tones()[i].frequency, i < 10 ? 600 : 100) << i;
    EXPECT_EQ(io.random().drawCount(), 32u);
    EXPECT_EQ(output.pauses(), 1);
}

TEST_F(DoomsdayTest, TheShipsEndIsAnnouncedInTheHighlightColours) {
    placeShip(3, 7);
    startPassage(0.5f, 0.0f);  // straight along row 3: (3, 8), then the ship at (3, 7)
    for (int i = 0; i < 21; ++i)
        draws({0.0f});  // the step's tone and the twenty tones of the end
    EXPECT_EQ(endingOf([&] { doomsdayPassage(game); }), MissionEnding::Destroyed);
    int munch = 0, track = 0;
    for (int row = 1; row <= 25; ++row) {
        if (screenRow(row).rfind("*** Munch Chomp Burp", 0) == 0) munch = row;
        if (screenRow(row).rfind("Doomsday Machine track....", 0) == 0) track = row;
    }
    ASSERT_GT(track, 0);
    ASSERT_EQ(munch, track + 3);  // after the two track points
    EXPECT_EQ(io.screen().at(track + 1, 5).fg, 7);
    EXPECT_EQ(io.screen().at(munch, 1).fg, 15);
    EXPECT_EQ(output.tones().size(), 31u);
    EXPECT_EQ(output.pauses(), 1);
}

TEST_F(DoomsdayTest, TrackLinesAndTheWaysOut) {
    const struct {
        const char* what;
        float courseFraction, rowFraction;
        std::vector<std::string> points;
    } cases[] = {
        // Within 0.1 of course 5 the drift is dropped: straight along the start row.
        {"course 4.91",
         0.41f,
         0.0f,
         {"    3.0 ,  8.0", "    3.0 ,  7.0", "    3.0 ,  6.0", "    3.0 ,  5.0", "    3.0 ,  4.0",
          "    3.0 ,  3.0", "    3.0 ,  2.0", "    3.0 ,  1.0"}},
        {"course 5.09",
         0.59f,
         0.99f,
         {"    8.0 ,  8.0", "    8.0 ,  7.0", "    8.0 ,  6.0", "    8.0 ,  5.0", "    8.0 ,  4.0",
          "    8.0 ,  3.0", "    8.0 ,  2.0", "    8.0 ,  1.0"}},
        // Up half a row a step: 1.0 is still inside, 0.5 is out although it rounds to row 1.
        {"over the top",
         0.0f,
         0.0f,
         {"    3.0 ,  8.0", "    2.5 ,  7.0", "    2.0 ,  6.0", "    1.5 ,  5.0",
          "    1.0 ,  4.0"}},
        // Down from row 8: 8.25 (shown 8.3) is inside, 8.5 is out.
        {"under the bottom at 8.5", 0.75f, 0.99f, {"    8.0 ,  8.0", "    8.3 ,  7.0"}},
        {"under the bottom at 8.8", 0.9f, 0.99f, {"    8.0 ,  8.0", "    8.4 ,  7.0"}},
    };
    placeShip(1, 8);  // off every track above
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearOutput();
        startPassage(c.courseFraction, c.rowFraction);
        const auto before = io.random().drawCount();
        doomsdayPassage(game);
        std::string expected = announcement;
        for (const std::string& point : c.points)
            expected += point + "\n";
        EXPECT_EQ(transcript(), expected + leaves);
        // One random tone after every step.
        EXPECT_EQ(output.tones().size(), 10 + c.points.size());
        EXPECT_EQ(io.random().drawCount() - before, 12 + c.points.size());
    }
}

TEST_F(DoomsdayTest, EverythingOnTheTrackIsEatenButTheShipLosesNothing) {
    placeKlingon(1, 2, 2, 200);  // off the track: the mission goes on
    placeKlingon(2, 6, 7, 200);
    placeObject(6, 6, glyph::starbase);
    placeObject(6, 3, glyph::star);
    placeObject(6, 1, glyph::deathPlanet);
    placeObject(5, 2, glyph::star);  // beside the track
    // The Romulan sits on the track unseen and is left alone.
    game.romulanPresent = 1;
    game.romulanRow = 6;
    game.romulanCol = 5;
    startPassage(0.59f, 0.5f);  // straight along row 6
    doomsdayPassage(game);
    EXPECT_EQ(transcript(), announcement +
                                "    6.0 ,  8.0\n"
                                "    6.0 ,  7.0\nKlingon destroyed.\n"
                                "    6.0 ,  6.0\nStar Base destroyed.\n"
                                "    6.0 ,  5.0\n"
                                "    6.0 ,  4.0\n"
                                "    6.0 ,  3.0\nStar destroyed.\n"
                                "    6.0 ,  2.0\n"
                                "    6.0 ,  1.0\nDeath Planet destroyed.\n" +
                                leaves);
    EXPECT_EQ(io.random().drawCount(), 12u + 4 * 2 + 8);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.shields, 1000);
    EXPECT_EQ(game.damage[device::warpEngines], 0);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(game.statistics.romulansDestroyed, 0);
    EXPECT_EQ(game.klingons[2].energy, 0);
    EXPECT_EQ(game.klingonsRemaining, 1);
    EXPECT_EQ(game.statistics.starbasesDestroyed, 1);
    EXPECT_EQ(game.statistics.starsDestroyed, 1);
    EXPECT_EQ(game.deathPlanetPresent, 0);
    EXPECT_EQ(game.galaxy(4, 4), 101);
    EXPECT_TRUE(cellHolds(game, 5, 2, glyph::star));
    EXPECT_TRUE(cellHolds(game, 2, 2, glyph::klingon));
}

TEST_F(DoomsdayTest, AHalfRowRoundsDown) {
    const struct {
        float courseFraction;
        float eatenRow, eatenCol;  // the point reached at this column
        float keptRow;
    } cases[] = {
        {0.75f, 6, 6, 5},  // drift 0.25: x = 5.5 at column 6 lies in row 6
        {0.9f, 5, 7, 6},   // drift 0.4: x = 5.4 at column 7 lies in row 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.courseFraction);
        clearMap(game);
        placeShip(1, 1);
        game.starsInQuadrant = 0;
        game.statistics.starsDestroyed = 0;
        placeObject(c.eatenRow, c.eatenCol, glyph::star);
        placeObject(c.keptRow, c.eatenCol, glyph::star);
        startPassage(c.courseFraction, 0.4f);  // start row 5
        doomsdayPassage(game);
        EXPECT_TRUE(cellHolds(game, c.eatenRow, c.eatenCol, glyph::empty));
        EXPECT_TRUE(cellHolds(game, c.keptRow, c.eatenCol, glyph::star));
        EXPECT_EQ(game.statistics.starsDestroyed, 1);
    }
}

TEST_F(DoomsdayTest, EatingTheLastKlingonWinsBeforeTheMachineLeaves) {
    placeKlingon(1, 6, 7, 200);
    placeObject(6, 3, glyph::star);
    startPassage(0.5f, 0.5f);  // straight along row 6
    EXPECT_EQ(endingOf([&] { doomsdayPassage(game); }), MissionEnding::Victory);
    const std::string text = transcript();
    EXPECT_EQ(text, announcement +
                        "    6.0 ,  8.0\n"
                        "    6.0 ,  7.0\nKlingon destroyed.\n"
                        "All Klingons have been destroyed.\nYou have saved the Federation!\n");
    EXPECT_EQ(text.find(leaves), std::string::npos);
    EXPECT_TRUE(cellHolds(game, 6, 3, glyph::star));
}

}  // namespace
}  // namespace quirdal::testing
