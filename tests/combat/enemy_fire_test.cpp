#include "combat/enemy_fire.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

using Tones = std::vector<RecordingOutput::Tone>;

Tones tonesOf(std::initializer_list<int> frequencies) {
    Tones tones;
    for (int f : frequencies)
        tones.push_back({f, 1});
    return tones;
}

class EnemyFireTest : public GameFixture {
  protected:
    void clearOutput() {
        transcript();
        output.clearRecords();
    }
    // A Cruiser at (row, col) with the given shields, as its arrival leaves it.
    void placeCruiser(float row, float col, float shields) {
        game.cruiserPresent = 1;
        game.cruiserRow = row;
        game.cruiserCol = col;
        game.cruiserShields = shields;
        setCell(game, row, col, glyph::cruiser);
    }
};

TEST_F(EnemyFireTest, DockedTheBaseShieldsTakeEveryBlast) {
    for (bool withKlingons : {false, true}) {
        clearOutput();
        if (withKlingons) {
            placeKlingon(1, 4, 5, 300);
            placeCruiser(6, 6, 500);
        }
        game.condition = "DOCKED";
        draws({0.25f, 0.5f});
        const auto before = io.random().drawCount();
        klingonsFire(game);
        EXPECT_EQ(transcript(), "Base shields protect Enterprise\n");
        EXPECT_EQ(output.tones(), tonesOf({600, 1100}));
        EXPECT_EQ(io.random().drawCount() - before, 2u);
        EXPECT_EQ(game.shields, 1000);
        for (int d = 1; d <= 8; ++d)
            EXPECT_EQ(game.damage[d], 0.0f);
    }
    EXPECT_EQ(game.cruiserShields, 500);
    EXPECT_EQ(game.cruiserPresent, 1);
}

TEST_F(EnemyFireTest, NoKlingonsNoFire) {
    game.klingons[1] = {4, 5, 300};  // a slot left over with energy still does not fire
    klingonsFire(game);
    EXPECT_EQ(transcript(), "");
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_EQ(game.shields, 1000);
}

TEST_F(EnemyFireTest, AHitIsPrintedWithTheShieldsLeft) {
    // 300 at distance 1 with r = 0: floor(300 x 2) = 600.
    placeKlingon(1, 4, 5, 300);
    draws({0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.9f});
    klingonsFire(game);
    EXPECT_EQ(transcript(),
              " 600  unit hit on Enterprise from Klingon at  4 , 5 \n"
              "     ( 400  shield strength left)\n");
    EXPECT_EQ(game.shields, 400);
    EXPECT_EQ(output.tones(), tonesOf({600, 1100, 1600, 100}));
    EXPECT_EQ(output.pauses(), 1);
    EXPECT_EQ(io.random().drawCount(), 6u);
    EXPECT_EQ(game.klingons[1].energy, 300);  // firing costs the Klingon nothing
}

TEST_F(EnemyFireTest, NegativeShieldsArePrintedAsTheyAre) {
    // 60 at distance 1: a hit of 120 on shields of 50.
    game.shields = 50;
    placeKlingon(1, 3, 4, 60);
    draws({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f});
    klingonsFire(game);
    EXPECT_EQ(transcript(),
              " 120  unit hit on Enterprise from Klingon at  3 , 4 \n"
              "     (-70  shield strength left)\n");
    EXPECT_EQ(game.shields, -70);
}

TEST_F(EnemyFireTest, DamageChanceFollowsTheHit) {
    const struct {
        float energy;
        float row, col;  // the ship is at (4, 4)
        float hitFraction;
        float hit;
        float chanceFraction;
        bool damaged;
    } cases[] = {
        // 300 at distance 1 hits 600..899, always above 200: chance 0.5.
        {300, 4, 5, 0.0f, 600, 0.5f, true},
        {300, 4, 5, 0.999755859375f, 899, 0.50000006f, false},
        // Exactly 200 and exactly 100 still use the lower chance.
        {100, 5, 4, 0.0f, 200, 0.2f, true},
        {100, 5, 4, 0.0f, 200, 0.21f, false},
        {50, 3, 4, 0.0f, 100, 0.05f, true},
        {50, 3, 4, 0.0f, 100, 0.06f, false},
        // 200 at distance 5 (rows 3, columns 4 away): 40 x 2.53125 = 101.25, chance 0.2.
        {200, 1, 8, 0.53125f, 101, 0.2f, true},
        {200, 1, 8, 0.53125f, 101, 0.21f, false},
        // A hit of 0 is still a hit with its 5 % chance.
        {1, 1, 8, 0.0f, 0, 0.05f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "energy " << c.energy << " hit " << c.hit);
        clearOutput();
        freshMission();
        placeKlingon(1, c.row, c.col, c.energy);
        // Device floor(8 x 0.6) + 1 = 5, amount 0.5 + 0.25.
        draws({c.hitFraction, 0, 0, 0, 0, c.chanceFraction});
        if (c.damaged) draws({0.6f, 0.5f});
        const auto before = io.random().drawCount();
        klingonsFire(game);
        EXPECT_EQ(game.shields, 1000 - c.hit);
        const std::string text = transcript();
        EXPECT_EQ(text.find(formatNumber(c.hit) + " unit hit"), 0u) << text;
        if (c.damaged) {
            EXPECT_EQ(io.random().drawCount() - before, 8u);
            EXPECT_FLOAT_EQ(game.damage[device::photonTubes], -0.75f);
            EXPECT_NE(text.find("shield strength left)\nPhoton Tubes   Damaged by Klingon blast\n"),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(io.random().drawCount() - before, 6u);
            EXPECT_EQ(game.damage[device::photonTubes], 0.0f);
            EXPECT_EQ(text.find("Damaged"), std::string::npos) << text;
        }
    }
}

TEST_F(EnemyFireTest, ADeviceAlreadyOutLosesMore) {
    game.damage[device::computer] = -1.0f;
    placeKlingon(1, 4, 5, 100);
    // Hit 200, chance 0.2, device floor(8 x 0.9) + 1 = 8, amount 0.0 + 0.25.
    draws({0.0f, 0, 0, 0, 0, 0.1f, 0.9f, 0.0f});
    klingonsFire(game);
    EXPECT_FLOAT_EQ(game.damage[device::computer], -1.25f);
    EXPECT_NE(transcript().find("Computer       Damaged by Klingon blast\n"), std::string::npos);
}

TEST_F(EnemyFireTest, TheCruiserIsDestroyedAtExactlyItsShieldsAndThenIgnored) {
    // Klingon 1 at (4, 5): 200 on the ship, and 100 / 2 x 2 = 100 on the Cruiser at (4, 7).
    // Klingon 2 at (5, 5), distance sqrt 2: floor(100 / 1.4142135 x 2) = 141 on the ship.
    placeKlingon(1, 4, 5, 100);
    placeKlingon(2, 5, 5, 100);
    placeCruiser(4, 7, 100);
    draws({0.0f, 0, 0, 0, 0, 0.9f,    // first Klingon at the ship, no damage
           0.0f, 0.25f, 0.5f,         // at the Cruiser, then the two-beep cue of its end
           0.0f, 0, 0, 0, 0, 0.9f});  // second Klingon at the ship only
    klingonsFire(game);
    EXPECT_EQ(transcript(),
              " 200  unit hit on Enterprise from Klingon at  4 , 5 \n"
              "     ( 800  shield strength left)\n"
              " 100  Unit hit on Cruiser from Klingon at 4 , 5 \n"
              "    ( 0  shield strength left)\n"
              "**** Cruiser destroyed ****\n"
              " 141  unit hit on Enterprise from Klingon at  5 , 5 \n"
              "     ( 659  shield strength left)\n");
    EXPECT_EQ(io.random().drawCount(), 15u);
    EXPECT_EQ(game.shields, 659);
    EXPECT_EQ(game.cruiserShields, 0);
    EXPECT_EQ(game.cruiserPresent, 0);
    EXPECT_EQ(game.statistics.cruisersDestroyed, 1);
    EXPECT_TRUE(cellHolds(game, 4, 7, glyph::empty));
    EXPECT_EQ(output.tones(), tonesOf({100, 100, 100, 100, 600, 1100, 100, 100, 100, 100}));
    EXPECT_EQ(output.pauses(), 3);
    // The destruction is announced in the highlight colours, and the normal ones follow.
    EXPECT_EQ(io.screen().foreground(), 7);
}

TEST_F(EnemyFireTest, ACruiserAboveTheHitSurvivesWithoutACue) {
    placeKlingon(1, 4, 5, 100);
    placeCruiser(4, 7, 101);
    draws({0.0f, 0, 0, 0, 0, 0.9f, 0.0f});
    klingonsFire(game);
    EXPECT_NE(transcript().find(" 100  Unit hit on Cruiser from Klingon at 4 , 5 \n"
                                "    ( 1  shield strength left)\n"),
              std::string::npos);
    EXPECT_EQ(io.random().drawCount(), 7u);
    EXPECT_EQ(output.tones().size(), 4u);
    EXPECT_EQ(game.cruiserPresent, 1);
    EXPECT_TRUE(cellHolds(game, 4, 7, glyph::cruiser));
}

TEST_F(EnemyFireTest, EmptySlotsDoNotFire) {
    placeKlingon(1, 4, 5, 100);
    placeKlingon(3, 6, 4, 100);
    game.klingons[1].energy = 0;  // slot 1 destroyed earlier in the command
    // Slot 3 at distance 2: floor(100 / 2 x 2) = 100.
    draws({0.0f, 0, 0, 0, 0, 0.9f});
    klingonsFire(game);
    EXPECT_EQ(transcript(),
              " 100  unit hit on Enterprise from Klingon at  6 , 4 \n"
              "     ( 900  shield strength left)\n");
    EXPECT_EQ(io.random().drawCount(), 6u);
}

}  // namespace
}  // namespace quirdal::testing
