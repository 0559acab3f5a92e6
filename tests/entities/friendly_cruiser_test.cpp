/*
 * Checks cruiserArrival, whose first draw decides whether a friendly cruiser comes, more easily
 * the more Klingons are in the quadrant. On arrival a second draw sets its shields, and then pairs
 * of draws pick a row and a column until a free sector turns up. The tests queue fractions in that
 * order and use the draw count to tell how far the function got.
 */
#include "entities/friendly_cruiser.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

constexpr const char* arrival = "A friendly star Cruiser has entered the quadrant.\n";

class CruiserArrivalTest : public CueFixture {
  protected:
    // Fills row 1 from column 1 and keeps map, slots and count in step. Slots start at 1, and
    // count may be at most 8, the width of the row.
    void klingons(int count) {
        for (int slot = 1; slot <= count; ++slot) {
            setCell(game, 1, slot, glyph::klingon);
            game.klingons[slot] = {1, static_cast<float>(slot), 200};
        }
        game.klingonsInQuadrant = static_cast<float>(count);
    }
};

TEST_F(CruiserArrivalTest, ArrivalTestGrowsWithTheSquareRootOfTheKlingons) {
    struct Case {
        int klingons;
        float r;
        bool arrives;
    };
    // r x sqrt(n) must reach 0.9000001: 0.52 x 1.7320508 = 0.9006664, 0.519 x 1.7320508 =
    // 0.8989344; 0.637 x 1.4142135 = 0.9008540, 0.636 x 1.4142135 = 0.8994398.
    const Case cases[] = {
        {3, 0.52f, true},      {3, 0.519f, false}, {2, 0.637f, true}, {2, 0.636f, false},
        {1, 0.9000001f, true}, {1, 0.9f, false},   {1, 0.99f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.klingons << " Klingons, r = " << c.r);
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        // Only the GameState part is copied, so g takes the fixture's state but keeps its own
        // console.
        static_cast<GameState&>(g) = game;
        clearMap(g);
        g.klingonsInQuadrant = static_cast<float>(c.klingons);
        console.random().queueFractions({c.r, 0.5f, 0.875f, 0.875f});
        cruiserArrival(g);
        console.flush();
        EXPECT_EQ(g.cruiserPresent, c.arrives ? 1 : 0);
        // A refusal costs only the arrival draw; an arrival adds shields, row and column. Here
        // 0.875 gives floor(8 x 0.875) + 1 = 8 for both coordinates.
        EXPECT_EQ(console.random().drawCount(), c.arrives ? 4u : 1u);
        EXPECT_EQ(out.transcript(), c.arrives ? arrival : "");
        EXPECT_EQ(g.sectorMap(8, 8), c.arrives ? glyph::cruiser : glyph::empty);
    }
}

TEST_F(CruiserArrivalTest, NothingIsDrawnWithoutKlingonsOrWithACruiserPresent) {
    // Either fraction would bring a cruiser with three Klingons if it were drawn.
    draws({0.99f, 0.99f});
    cruiserArrival(game);  // no Klingons
    klingons(3);
    game.cruiserPresent = 1;
    cruiserArrival(game);
    EXPECT_EQ(drawCount(), 0u);
    EXPECT_EQ(transcript(), "");
}

TEST_F(CruiserArrivalTest, ShieldsSectorMessageAndPause) {
    struct Case {
        float r, shields;
    };
    // floor(2000r); 2000 x (1 - 2^-24) rounds to 2000 - 2^-13, so floor gives 1999.
    const Case cases[] = {{0.0004f, 0}, {0.75f, 1500}, {0.99999994f, 1999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        // The cruiser of the previous case would otherwise still occupy (3, 5).
        clearMap(game);
        setCell(game, 4, 4, glyph::enterprise);
        klingons(2);
        game.cruiserPresent = 0;
        game.romulanPresent = 1;  // the Romulan's sector shows nothing and may be chosen
        game.romulanRow = 3;
        game.romulanCol = 5;
        // Arrival, shields, then (1, 2) and (4, 4) are taken, (3, 5) is free.
        draws({0.99f, c.r, 0.0f, 0.125f, 0.375f, 0.375f, 0.25f, 0.5f});
        cruiserArrival(game);
        EXPECT_EQ(game.cruiserPresent, 1);
        EXPECT_EQ(game.cruiserShields, c.shields);
        EXPECT_EQ(game.cruiserRow, 3);
        EXPECT_EQ(game.cruiserCol, 5);
        EXPECT_EQ(game.sectorMap(3, 5), glyph::cruiser);
        EXPECT_EQ(io.random().queuedFractions(), 0u);
    }
    EXPECT_EQ(transcript(), std::string(arrival) + arrival + arrival);
    // Each arrival waits two fifths of the short pause.
    io.shortPause();
    // The last entry is the reference pause made just above. Cross-multiplying checks the ratio in
    // whole numbers, and the final check rules out a match of zeros.
    const std::vector<int>& pauses = output.pauses();
    ASSERT_EQ(pauses.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pauses[i] * 5, pauses[3] * 2);
    EXPECT_GT(pauses[0], 0);
}

}  // namespace
}  // namespace quirdal::testing
