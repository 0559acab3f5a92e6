/*
 * Drives enterQuadrant with scripted random fractions and checks what the entry leaves in the game
 * state, on the map and in the printed text. A test queues fractions in the exact order the entry
 * takes them, stores a quadrant code in the Galaxy, runs the entry and reads the results. The
 * order is low-shield cue, Death Planet and its drain, Klingons, starbases, stars, then Romulan,
 * so one draw added or moved shifts the meaning of those after it. The constructor plants
 * leftovers of an earlier quadrant, so tests also show what an entry clears.
 */
#include "game/quadrant_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

// The two fractions findEmptySector turns into sector (row, col): floor(8r) + 1 each.
std::vector<float> at(int row, int col) {
    // Eighths are exact in binary, so the floor cannot land one sector short. For example at(5, 6)
    // gives 0.5 and 0.625, and floor(4) + 1 = 5, floor(5) + 1 = 6.
    return {static_cast<float>(row - 1) / 8.0f, static_cast<float>(col - 1) / 8.0f};
}

// The three tests succeed at or below 0.05, 0.1 and 0.4, so one value above them all serves to
// fail each.
constexpr float no = 0.99f;  // a Death Planet, Commander or Romulan test that fails

class QuadrantEntryTest : public CueFixture {
  protected:
    QuadrantEntryTest() {
        game.cruiserShields = 400;
        // What the quadrant left behind held; the entry must forget all of it.
        setCell(game, 8, 8, glyph::klingon);
        setCell(game, 7, 7, glyph::cruiser);
        // Slots are counted from 1. Slot 3 matters most: an entry with one Klingon refills slot 1
        // anyway, so only a slot beyond the new count shows whether old ones are cleared.
        game.klingons[1] = {8, 8, 150};
        game.klingons[3] = {2, 2, 300};
        game.cruiserPresent = 1;
        game.deathPlanetHits = 3;
        game.deathPlanetPresent = 1;
    }
    // The code is 100 x Klingons + 10 x starbases + stars, so 130 means 1, 3 and 0. It is written
    // at the ship's present quadrant, so a test that moves the ship must do so before this call,
    // and the position must lie inside the Galaxy.
    void enter(float code) {
        game.galaxy(toIndex(game.quadrantRow), toIndex(game.quadrantCol)) = code;
        enterQuadrant(game);
    }
    // Scans row by row, so expected lists must be in that order too: {1, 3} before {8, 1}.
    std::vector<std::pair<int, int>> cellsHolding(Glyph what) const {
        std::vector<std::pair<int, int>> cells;
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 8; ++col)
                if (game.sectorMap(row, col) == what) cells.emplace_back(row, col);
        return cells;
    }
    using Cells = std::vector<std::pair<int, int>>;
};

TEST_F(QuadrantEntryTest, Code130GivesOneKlingonThreeStarbasesNoStars) {
    game.quadrantRow = 2;
    game.quadrantCol = 6;
    draws({no});                                        // no Death Planet
    draws(at(1, 1));                                    // the Klingon
    draws({0.5f, no});                                  // energy floor(100) + 100, no Commander
    draws(at(1, 2)), draws(at(1, 3)), draws(at(8, 1));  // three starbases
    draws({no});                                        // no Romulan
    enter(130);
    // 1 + 2 + 2 + 6 + 1 draws. The count and the empty queue belong together: an entry that draws
    // too little leaves fractions queued, and one that draws too much raises the count.
    EXPECT_EQ(drawCount(), 12u);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    EXPECT_EQ(game.klingonsInQuadrant, 1);
    EXPECT_EQ(game.starbasesInQuadrant, 3);
    EXPECT_EQ(game.starsInQuadrant, 0);
    EXPECT_EQ(cellsHolding(glyph::klingon), (Cells{{1, 1}}));
    EXPECT_EQ(cellsHolding(glyph::starbase), (Cells{{1, 2}, {1, 3}, {8, 1}}));
    EXPECT_EQ(cellsHolding(glyph::enterprise), (Cells{{4, 4}}));
    EXPECT_EQ(cellsHolding(glyph::cruiser), Cells{});
    EXPECT_EQ(cellsHolding(glyph::star), Cells{});
    const KlingonSlot& k = game.klingons[1];
    EXPECT_EQ(k.row, 1);
    EXPECT_EQ(k.col, 1);
    EXPECT_EQ(k.energy, 200);
    for (int slot : {2, 3}) {
        EXPECT_EQ(game.klingons[slot].row, 0);
        EXPECT_EQ(game.klingons[slot].col, 0);
        EXPECT_EQ(game.klingons[slot].energy, 0);
    }
    EXPECT_EQ(game.cruiserPresent, 0);
    EXPECT_EQ(game.deathPlanetHits, 0);
    EXPECT_EQ(game.deathPlanetPresent, 0);
    EXPECT_EQ(game.loadedQuadrantRow, 2);
    EXPECT_EQ(game.loadedQuadrantCol, 6);
    EXPECT_EQ(game.galaxy(2, 6), 130);  // the entry never writes the Galaxy
    EXPECT_EQ(transcript(), "");
}

TEST_F(QuadrantEntryTest, LowShieldWarning) {
    struct Case {
        float shields;
        float code;
        bool warns;
    };
    // The warning needs both a Klingon in the code and shields of at most 200: 200 warns and 200.5
    // does not, while shields of 0 stay silent for codes 0 and 38.
    const Case cases[] = {
        {200, 100, true}, {200.5f, 100, false}, {150, 300, true},   {-5, 100, true},
        {0, 0, false},    {0, 38, false},       {1000, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shields " << c.shields << ", code " << c.code);
        ToneMarkingOutput out;
        ScriptedInput in;
        // A console for each case keeps its transcript, tones and screen rows apart, so the
        // warning can be looked for at the very start.
        Console console(out, in);
        Game g(console);
        g.quadrantRow = g.quadrantCol = 3;
        g.sectorRow = g.sectorCol = 8;
        g.shields = c.shields;
        g.deathPlanetChance = 0.05f;
        g.galaxy(3, 3) = c.code;
        // One fraction for each of the cue's two tones; 0.25 sounds as 600, which is checked
        // below. Without a warning nothing may be queued, or the next test of the entry would take
        // these values.
        if (c.warns) console.random().queueFractions({0.25f, 0.25f});
        // The rest of the entry draws from the generator; only the warning is looked at.
        enterQuadrant(g);
        console.flush();
        const std::string warning =
            "Combat Area - Condition Red\n***Shields dangerously low***\n" + cue(2);
        if (c.warns) {
            EXPECT_EQ(out.transcript().substr(0, warning.size()), warning);
            EXPECT_EQ(out.frequencies().at(0), 600);
            EXPECT_EQ(console.screen().at(1, 1).fg, 15);
            EXPECT_EQ(console.screen().at(2, 1).fg, 15);
        } else {
            EXPECT_EQ(out.transcript().find("Combat Area"), std::string::npos);
            EXPECT_EQ(out.transcript().find("Shields dangerously"), std::string::npos);
        }
    }
}

TEST_F(QuadrantEntryTest, EveryFractionOfACrowdedEntryInItsPlace) {
    game.shields = 100;
    // The drain scales what is there, so 0 stays 0, yet its fraction is still drawn and has to be
    // queued.
    game.cruiserShields = 0;
    draws({0.25f, 0.25f});                                 // the low-shield cue
    draws({0.05f}), draws(at(1, 1)), draws({0.0f, 0.0f});  // Death Planet, its cue
    draws({0.0f, 0.0f}), draws({0.5f, 0.5f});              // drain: cue, energy, Cruiser shields
    draws(at(1, 2)), draws({0.5f, 0.5f});                  // Klingon 1: 200, no Commander
    draws(at(1, 3)), draws({0.5f, 0.1f, 0.0f, 0.0f});      // Klingon 2: a Commander and its cue
    draws(at(1, 4)), draws({0.25f, 0.9f});                 // Klingon 3: 150
    draws(at(2, 1)), draws(at(2, 2)), draws(at(2, 3));     // starbases
    draws(at(4, 4));                                       // the ship's own sector: drawn again
    for (int col = 1; col <= 8; ++col)
        draws(at(3, col));                       // eight stars
    draws({0.4f, 0.0f, 0.0f}), draws(at(5, 5));  // a Romulan, its cue, its sector
    enter(338);

    // 2 + (1 + 2 + 2 + 2 + 2) + 3 x 4 + 2 + 3 x 2 + 9 x 2 + (1 + 2 + 2)
    EXPECT_EQ(drawCount(), 54u);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    // The drain's 0.5 halves the 2000 the ship came with.
    EXPECT_EQ(game.energy, 1000);
    EXPECT_EQ(game.cruiserShields, 0);
    EXPECT_EQ(cellsHolding(glyph::deathPlanet), (Cells{{1, 1}}));
    EXPECT_EQ(cellsHolding(glyph::klingon), (Cells{{1, 2}, {1, 3}, {1, 4}}));
    EXPECT_EQ(cellsHolding(glyph::starbase), (Cells{{2, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(cellsHolding(glyph::star).size(), 8u);
    EXPECT_EQ(cellsHolding(glyph::enterprise), (Cells{{4, 4}}));
    // The Romulan's sector is kept in romulanRow and romulanCol alone; the map must not give it
    // away.
    EXPECT_EQ(game.sectorMap(5, 5), glyph::empty);
    EXPECT_EQ(game.klingons[1].energy, 200);
    EXPECT_EQ(game.klingons[2].energy, 2000);
    EXPECT_EQ(game.klingons[3].energy, 150);
    EXPECT_EQ(game.deathPlanetPresent, 1);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(game.romulanRow, 5);
    EXPECT_EQ(game.romulanCol, 5);
    // The low-shield cue follows its text, while the other cues come before theirs. That is why
    // two cues meet here with nothing between them: the first closes the warning, the second opens
    // the Death Planet's message.
    EXPECT_EQ(transcript(),
              "Combat Area - Condition Red\n"
              "***Shields dangerously low***\n" +
                  cue(2) + cue(2) +
                  "**Quadrant contains Mystery\n"
                  "DEATH Planet!!!**\n" +
                  cue(2) + "Energy sucked out of Enterprise by Mystery Death Planet.\n" + cue(2) +
                  "Quadrant contains Klingon Commander!\n" + cue(2) +
                  "Quadrant contains Invisible Romulan!\n");
    EXPECT_EQ(io.screen().foreground(), 7);
}

TEST_F(QuadrantEntryTest, DeathPlanetAtAFirstDrawOfExactlyItsChance) {
    // The drain's fractions come before the Klingon's sector: a drain placed after the
    // Klingons would have put the Klingon at (5, 5).
    draws({0.05f}), draws(at(7, 7)), draws({0.25f, 0.25f});
    // Two tones, then 0.5 x 2000 for the energy and 0.5 x 400 for the Cruiser's shields, which the
    // fixture set.
    draws({0.5f, 0.5f, 0.5f, 0.5f});  // the drain's cue, energy 1000, Cruiser shields 200
    draws(at(1, 1)), draws({0.0f, no}), draws({no});
    enter(100);
    EXPECT_EQ(game.deathPlanetPresent, 1);
    EXPECT_EQ(game.sectorMap(7, 7), glyph::deathPlanet);
    EXPECT_EQ(game.energy, 1000);
    EXPECT_EQ(game.cruiserShields, 200);
    EXPECT_EQ(game.sectorMap(1, 1), glyph::klingon);
    EXPECT_EQ(game.klingons[1].energy, 100);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    EXPECT_EQ(transcript(), cue(2) + "**Quadrant contains Mystery\nDEATH Planet!!!**\n" + cue(2) +
                                "Energy sucked out of Enterprise by Mystery Death Planet.\n");
    EXPECT_EQ(io.screen().at(1, 1).fg, 15);
    EXPECT_EQ(io.screen().at(2, 1).fg, 15);
}

TEST_F(QuadrantEntryTest, NoDeathPlanetJustAboveItsChance) {
    // Together with the test before, this pins the comparison as "at or below": 0.05f itself
    // brings the planet, the very next float does not.
    draws({0.050000004f, no});  // the float after 0.05f; no Romulan
    enter(0);
    EXPECT_EQ(game.deathPlanetPresent, 0);
    EXPECT_EQ(cellsHolding(glyph::deathPlanet), Cells{});
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(drawCount(), 2u);
    EXPECT_EQ(transcript(), "");
}

TEST_F(QuadrantEntryTest, TwoCommandersAreAnnouncedEachAfterItsOwnCue) {
    draws({no});
    draws(at(1, 1)), draws({0.5f, 0.1f, 0.25f, 0.25f});  // 200, a Commander: 2000
    // floor(200 x 0.995) + 100 = 299, and a Commander has ten times that, 2990. The multiplication
    // comes after the floor.
    draws(at(1, 2)), draws({0.995f, 0.0f, 0.5f, 0.5f});  // 299, a Commander: 2990
    draws(at(1, 3)), draws({0.0f, 0.10000001f});         // 100, not a Commander
    draws({no});
    enter(300);
    EXPECT_EQ(game.klingons[1].energy, 2000);
    EXPECT_EQ(game.klingons[2].energy, 2990);
    EXPECT_EQ(game.klingons[3].energy, 100);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    EXPECT_EQ(transcript(), cue(2) + "Quadrant contains Klingon Commander!\n" + cue(2) +
                                "Quadrant contains Klingon Commander!\n");
    // Tones in the order sounded: the first Commander's 0.25 gives 600 twice, the second's 0.5
    // gives 1100 twice.
    EXPECT_EQ(output.frequencies(), (std::vector<int>{600, 600, 1100, 1100}));
}

TEST_F(QuadrantEntryTest, TheEnterpriseIsPlacedFirst) {
    game.sectorRow = game.sectorCol = 1;
    draws({no});
    // A taken sector costs a fresh pair of fractions each time, so one star uses six draws here.
    // Were the ship placed after the stars, the first pair would already have put the star at (1,
    // 1).
    draws(at(1, 1)), draws(at(1, 1)), draws(at(1, 2));  // a star: the ship's sector twice
    draws({no});
    enter(1);
    EXPECT_EQ(game.sectorMap(1, 1), glyph::enterprise);
    EXPECT_EQ(game.sectorMap(1, 2), glyph::star);
    EXPECT_EQ(cellsHolding(glyph::enterprise).size(), 1u);
    EXPECT_EQ(drawCount(), 8u);
}

TEST_F(QuadrantEntryTest, TheRomulanIsAnnouncedThenPlacedOffTheMap) {
    // 0.4 is just enough for a Romulan. The two cue fractions sit between that test and the
    // sector, so the message is out before the position is drawn.
    draws({no, 0.4f, 0.0f, 0.0f}), draws(at(5, 6));
    enter(0);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(game.romulanRow, 5);
    EXPECT_EQ(game.romulanCol, 6);
    EXPECT_EQ(game.sectorMap(5, 6), glyph::empty);
    EXPECT_EQ(transcript(), cue(2) + "Quadrant contains Invisible Romulan!\n");
    EXPECT_EQ(io.screen().at(1, 1).fg, 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(drawCount(), 6u);
}

// Unlike the Cruiser and the Death Planet, the Romulan's fields are not reset by an entry; they
// change only when a new one is drawn.
TEST_F(QuadrantEntryTest, NoRomulanLeavesTheOldOneAsItWas) {
    game.romulanPresent = 1;
    game.romulanRow = 2;
    game.romulanCol = 3;
    draws({no, 0.40000004f});  // the float after 0.4f
    enter(0);
    EXPECT_EQ(game.romulanPresent, 1);
    EXPECT_EQ(game.romulanRow, 2);
    EXPECT_EQ(game.romulanCol, 3);
    EXPECT_EQ(drawCount(), 2u);
    EXPECT_EQ(transcript(), "");
}

TEST_F(QuadrantEntryTest, APositionOutsideTheGalaxyReadsAsEmpty) {
    game.quadrantRow = 0;
    game.quadrantCol = 5;
    game.shields = 0;
    // A crowded neighbour just inside the edge: if row 0 were moved to row 1, its 338 would show
    // up in the counts, and with shields at 0 also as a warning.
    game.galaxy(1, 5) = 338;
    draws({no, no});
    // Called directly, because enter() would first write a code at row 0, outside the Galaxy.
    enterQuadrant(game);
    EXPECT_EQ(game.klingonsInQuadrant, 0);
    EXPECT_EQ(game.starbasesInQuadrant, 0);
    EXPECT_EQ(game.starsInQuadrant, 0);
    EXPECT_EQ(cellsHolding(glyph::enterprise), (Cells{{4, 4}}));
    // All 64 sectors but the ship's, so the leftover Klingon and Cruiser are gone as well. The
    // Death Planet and Romulan tests still take their two draws.
    EXPECT_EQ(cellsHolding(glyph::empty).size(), 63u);
    EXPECT_EQ(drawCount(), 2u);
    EXPECT_EQ(transcript(), "");
}

}  // namespace
}  // namespace quirdal::testing
