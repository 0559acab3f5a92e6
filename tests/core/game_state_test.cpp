#include "core/game_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

TEST(QuadrantCodeTest, DecodesDigitsAndEncodesThemBack) {
    struct Case {
        float code, klingons, starbases, stars;
    };
    const Case cases[] = {
        {130, 1, 3, 0}, {0, 0, 0, 0}, {338, 3, 3, 8}, {7, 0, 0, 7}, {205, 2, 0, 5}, {10, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QuadrantContents q = decodeQuadrant(c.code);
        EXPECT_EQ(q.klingons, c.klingons);
        EXPECT_EQ(q.starbases, c.starbases);
        EXPECT_EQ(q.stars, c.stars);
        EXPECT_EQ(encodeQuadrant(c.klingons, c.starbases, c.stars), c.code);
    }
}

class SectorMapTest : public CueFixture {};

TEST_F(SectorMapTest, CoordinatesAreClampedIntoTheMap) {
    clearMap(game);
    setCell(game, 0, 9, glyph::star);
    EXPECT_EQ(game.sectorMap(1, 8), glyph::star);
    setCell(game, -3, 2, glyph::klingon);
    EXPECT_EQ(game.sectorMap(1, 2), glyph::klingon);
    setCell(game, 12, 0, glyph::starbase);
    EXPECT_EQ(game.sectorMap(8, 1), glyph::starbase);

    EXPECT_TRUE(cellHolds(game, 9, 0, glyph::starbase));  // tests (8, 1)
    EXPECT_TRUE(cellHolds(game, 0, 100, glyph::star));    // tests (1, 8)
    EXPECT_FALSE(cellHolds(game, 9, 0, glyph::star));
    EXPECT_TRUE(cellHolds(game, 5, 5, glyph::empty));
    // Cells are compared as whole three-character texts.
    EXPECT_FALSE(cellHolds(game, 1, 8, "*"));
}

TEST_F(SectorMapTest, ARemovedKlingonLeavesItsSectorAndEveryCountOneFewer) {
    placeKlingon(1, 5, 6, 200);
    placeKlingon(2, 5, 7, 200);
    placeObject(1, 1, glyph::star);
    removeKlingon(game, 5, 6);
    EXPECT_TRUE(cellHolds(game, 5, 6, glyph::empty));
    EXPECT_TRUE(cellHolds(game, 5, 7, glyph::klingon));
    EXPECT_EQ(game.klingonsInQuadrant, 1);
    EXPECT_EQ(game.klingonsRemaining, 1);
    EXPECT_EQ(game.statistics.klingonsDestroyed, 1);
    EXPECT_EQ(game.galaxy(4, 4), 101);
    EXPECT_EQ(game.klingons[1].energy, 200);  // the slot is the caller's
}

// What the galaxy's last Klingon leaves when `noneLeft` is called: counted, still on the map.
struct AtNoneLeft {
    int calls = 0;
    bool onMap = false;
    float galaxyEntry = -1;
};
AtNoneLeft atNoneLeft;

TEST_F(SectorMapTest, TheLastKlingonIsCountedBeforeItsSectorIsEmptied) {
    atNoneLeft = {};
    auto noneLeft = [](Game& g) {
        atNoneLeft.calls += 1;
        atNoneLeft.onMap = cellHolds(g, 3, 3, glyph::klingon);
        atNoneLeft.galaxyEntry = g.galaxy(4, 4);
        EXPECT_EQ(g.klingonsRemaining, 0);
        EXPECT_EQ(g.statistics.klingonsDestroyed, 2);
    };
    placeKlingon(1, 3, 3, 200);
    placeKlingon(2, 3, 4, 200);
    removeKlingon(game, 3, 4, noneLeft);
    EXPECT_EQ(atNoneLeft.calls, 0);  // one is left
    removeKlingon(game, 3, 3, noneLeft);
    EXPECT_EQ(atNoneLeft.calls, 1);
    EXPECT_TRUE(atNoneLeft.onMap);
    EXPECT_EQ(atNoneLeft.galaxyEntry, 100);
    // It returned, so the removal went on.
    EXPECT_TRUE(cellHolds(game, 3, 3, glyph::empty));
    EXPECT_EQ(game.galaxy(4, 4), 0);
}

TEST_F(SectorMapTest, FindEmptySectorDrawsRowThenColumnAndSkipsOccupiedCells) {
    // The ship is at (4, 4): 0.375 gives floor(3) + 1 = 4 for both, an occupied cell.
    // A Klingon at (8, 1): 0.875 gives 8, 0.0 gives 1.
    setCell(game, 8, 1, glyph::klingon);
    draws({0.375f, 0.375f, 0.875f, 0.0f, 0.0f, 0.99f});
    const Sector s = findEmptySector(game);
    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(s.col, 8);  // floor(7.92) + 1
    EXPECT_EQ(drawCount(), 6u);
}

TEST_F(SectorMapTest, FindEmptySectorTakesTheFirstEmptyCellAtOnce) {
    // A cell that shows no glyph counts as empty, even where the Romulan is.
    game.romulanPresent = 1;
    game.romulanRow = 2;
    game.romulanCol = 3;
    draws({0.125f, 0.25f});
    const Sector s = findEmptySector(game);
    EXPECT_EQ(s.row, 2);
    EXPECT_EQ(s.col, 3);
    EXPECT_EQ(drawCount(), 2u);
}

TEST_F(SectorMapTest, ClearMapBlanksAllCells) {
    clearMap(game);
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            EXPECT_EQ(game.sectorMap(row, col), "   ");
}

TEST_F(SectorMapTest, RewriteWritesTheLoadedQuadrantNotTheShipsOne) {
    game.loadedQuadrantRow = 2;
    game.loadedQuadrantCol = 7;
    game.quadrantRow = 3;
    game.quadrantCol = 7;
    game.klingonsInQuadrant = 2;
    game.starbasesInQuadrant = 1;
    game.starsInQuadrant = 4;
    rewriteQuadrantCode(game);
    EXPECT_EQ(game.galaxy(2, 7), 214);
    EXPECT_EQ(game.galaxy(3, 7), 0);
}

class CourseTableTest : public CueFixture {};

TEST_F(CourseTableTest, WholeAndFractionalCourses) {
    struct Case {
        float course, rowStep, colStep;
    };
    const Case cases[] = {
        {1, 0, 1},       {2, -1, 1},       {3, -1, 0},          {4, -1, -1},      {5, 0, -1},
        {6, 1, -1},      {7, 1, 0},        {8, 1, 1},           {9, 0, 1},        {1.5f, -0.5f, 1},
        {8.5f, 0.5f, 1}, {2.5f, -1, 0.5f}, {4.25f, -0.75f, -1}, {6.5f, 1, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        EXPECT_EQ(courseRowStep(game, c.course), c.rowStep);
        EXPECT_EQ(courseColStep(game, c.course), c.colStep);
    }
}

class ScoreTest : public CueFixture {};

TEST_F(ScoreTest, WeightsOfTheStatistics) {
    EXPECT_EQ(score(game), 0);
    game.statistics.starbasesDestroyed = 1;
    EXPECT_EQ(score(game), -100);

    game.statistics = MissionStatistics{};
    game.statistics.klingonsDestroyed = 5;
    game.statistics.starsDestroyed = 1;
    EXPECT_EQ(score(game), 49);

    // 10 x 2 + 50 + 30 - 3 - 20 x 2 - 100 = -43
    game.statistics = {3, 2, 2, 1, 1, 1};
    EXPECT_EQ(score(game), -43);
}

class DistanceTest : public CueFixture {};

TEST_F(DistanceTest, EuclideanFromShipAndCruiser) {
    game.klingons[2] = {3, 3, 200};  // one row up and one column left of the ship
    EXPECT_EQ(distanceToShip(game, 2), std::sqrt(2.0f));
    EXPECT_NEAR(distanceToShip(game, 2), 1.414214f, 1e-6f);

    game.cruiserRow = 7;
    game.cruiserCol = 7;
    EXPECT_EQ(distanceToCruiser(game, 2), std::sqrt(32.0f));
    game.klingons[3] = {7, 1, 200};
    EXPECT_EQ(distanceToCruiser(game, 3), 6.0f);
    EXPECT_EQ(distanceToShip(game, 3), std::sqrt(18.0f));  // three rows down, three columns left
}

TEST(DamageTableTest, OnlyNegativeValuesPutADeviceOut) {
    GameState g;
    struct Case {
        float value;
        bool out;
    };
    const Case cases[] = {{0, false}, {0.5f, false}, {3, false}, {-0.001f, true}, {-5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g.damage[device::photonTubes] = c.value;
        EXPECT_EQ(deviceOut(g, device::photonTubes), c.out);
        EXPECT_FALSE(deviceOut(g, device::warpEngines));
    }
}

TEST(DeviceNamesTest, TwelveCharacterLabels) {
    const char* labels[] = {"",
                            "Warp Engines",
                            "S.R. Sensors",
                            "L.R. Sensors",
                            "Phaser Cntrl",
                            "Photon Tubes",
                            "Damage Cntrl",
                            "Shield Cntrl",
                            "Computer    "};
    for (int d = 1; d <= 8; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(deviceName(d), labels[d]);
        EXPECT_EQ(deviceName(d).size(), 12u);
    }
}

}  // namespace
}  // namespace quirdal::testing
