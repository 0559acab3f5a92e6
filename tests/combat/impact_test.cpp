/*
 * Drives resolveImpact through scripted games and checks what becomes of the sector an object
 * reaches. A call turns a position into a sector, acts on the glyph found there and returns
 * whether the object was stopped; a destruction can also change the counts, the statistics, the
 * Galaxy entry and the map. Random fractions are queued with draws before the call and used up in
 * order, so the queue has to match the cues and chances of the path under test. Comparing
 * drawCount afterwards shows that no further random step was taken.
 */
#include "combat/impact.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

using Tones = std::vector<RecordingOutput::Tone>;

// Tests loop over this list only where the three sources have the same effect. For the Death
// Planet and the starbase the torpedo behaves differently, so those tests name their sources
// themselves.
constexpr ImpactSource allSources[] = {ImpactSource::DoomsdayMachine, ImpactSource::Romulan,
                                       ImpactSource::PhotonTorpedo};

class ImpactTest : public GameFixture {
  protected:
    // The foreground colour of the first screen row that starts with `text`.
    int colourOfRowStarting(const std::string& text) {
        // Rows and columns count from 1. With a start position of 0, rfind can match only at the
        // beginning of the row, so the same text further along a row is not accepted.
        for (int row = 1; row <= 25; ++row)
            if (screenRow(row).rfind(text, 0) == 0) return io.screen().at(row, 1).fg;
        // ADD_FAILURE records the failure but does not leave the helper, so a value must still be
        // returned; -1 equals neither of the colours the tests expect, 7 and 15.
        ADD_FAILURE() << "no row starts with " << text;
        return -1;
    }
};

// The objects every source destroys alike, with their messages and what they leave behind.
TEST_F(ImpactTest, EverySourceDestroysCruiserKlingonAndStar) {
    for (ImpactSource source : allSources) {
        SCOPED_TRACE(static_cast<int>(source));
        // A fresh quadrant (4, 4): a second Klingon keeps the mission going.
        freshMission();
        GameState& g = game;
        // The Klingon to be hit sits in slot 2 and slot 1 stays alive. Taking the first slot
        // instead of the one whose sector matches would show in the two energies checked below.
        placeKlingon(1, 7, 7, 250);
        placeKlingon(2, 2, 3, 150);
        placeObject(6, 1, glyph::star);
        placeObject(6, 2, glyph::star);
        g.cruiserPresent = 1;
        setCell(g, 1, 1, glyph::cruiser);
        // The entry packs Klingons as hundreds, starbases as tens and stars as units: two
        // Klingons, no base and two stars give 202. The Cruiser has no digit, so its loss leaves
        // the entry alone.
        EXPECT_EQ(g.galaxy(4, 4), 202);
        // The returned text is dropped on purpose. Together with clearRecords this limits the text
        // and tones compared at the end to the three impacts of the current source.
        transcript();
        output.clearRecords();

        // A destruction cue takes two draws, one per tone. The tones follow 100 + 2000 x r, so
        // 0.25 gives 600 and 0.5 gives 1100.
        draws({0.25f, 0.5f});
        EXPECT_TRUE(resolveImpact(game, 0.6f, 1.4f, source));  // sector (1, 1)
        EXPECT_EQ(g.cruiserPresent, 0);
        EXPECT_EQ(g.statistics.cruisersDestroyed, 1);
        EXPECT_TRUE(cellHolds(g, 1, 1, glyph::empty));

        draws({0.25f, 0.5f});
        // Halves round up: floor(2.4 + 0.5) = 2 and floor(2.5 + 0.5) = 3.
        EXPECT_TRUE(resolveImpact(game, 2.4f, 2.5f, source));  // sector (2, 3)
        EXPECT_EQ(g.klingons[2].energy, 0);
        EXPECT_EQ(g.klingons[1].energy, 250);
        EXPECT_EQ(g.klingonsInQuadrant, 1);
        EXPECT_EQ(g.klingonsRemaining, 1);
        EXPECT_EQ(g.statistics.klingonsDestroyed, 1);
        EXPECT_EQ(g.galaxy(4, 4), 102);
        EXPECT_TRUE(cellHolds(g, 2, 3, glyph::empty));

        draws({0.25f, 0.5f});
        EXPECT_TRUE(resolveImpact(game, 6.0f, 2.0f, source));
        EXPECT_EQ(g.statistics.starsDestroyed, 1);
        EXPECT_EQ(g.starsInQuadrant, 1);
        EXPECT_EQ(g.galaxy(4, 4), 101);
        EXPECT_TRUE(cellHolds(g, 6, 2, glyph::empty));
        EXPECT_TRUE(cellHolds(g, 6, 1, glyph::star));

        EXPECT_EQ(transcript(), "Cruiser destroyed.\nKlingon destroyed.\nStar destroyed.\n");
        const Tones cue{{600, 1}, {1100, 1}};
        EXPECT_EQ(output.tones(), (Tones{cue[0], cue[1], cue[0], cue[1], cue[0], cue[1]}));
        EXPECT_EQ(colourOfRowStarting("Cruiser destroyed."), 15);
        EXPECT_EQ(colourOfRowStarting("Klingon destroyed."), 15);
        // The star's cue changes no colour.
        EXPECT_EQ(colourOfRowStarting("Star destroyed."), 7);
        EXPECT_EQ(io.screen().foreground(), 7);
        // The gain of 10 is outweighed by the deductions of 1 and 20, so the score ends at -11.
        EXPECT_EQ(score(g), 10 - 1 - 20);
    }
}

TEST_F(ImpactTest, AnEmptySectorLetsTheObjectOnAndAnyOtherGlyphStopsIt) {
    for (ImpactSource source : allSources) {
        EXPECT_FALSE(resolveImpact(game, 2.0f, 2.0f, source));
        // The ship's own sector stops the object and nothing happens to it.
        EXPECT_TRUE(resolveImpact(game, 3.6f, 4.4f, source));
        EXPECT_TRUE(cellHolds(game, 4, 4, glyph::enterprise));
    }
    EXPECT_EQ(transcript(), "");
    // No draw at all means that no cue sounded, neither for the empty sector nor for the ship's
    // own.
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_EQ(score(game), 0);
}

TEST_F(ImpactTest, TheDeathPlanetGoesAtOnceForTheRomulanAndTheMachine) {
    for (ImpactSource source : {ImpactSource::DoomsdayMachine, ImpactSource::Romulan}) {
        placeObject(5, 5, glyph::deathPlanet);
        // Three earlier hits are set so that the later check for 0 proves a reset. The planet is
        // placed again in both rounds because the first impact removes it.
        game.deathPlanetHits = 3;
        draws({0.25f, 0.5f});
        const auto before = io.random().drawCount();
        EXPECT_TRUE(resolveImpact(game, 5.0f, 5.0f, source));
        // Two draws are just the destruction cue: these sources roll neither for the Nitron Ray
        // nor for the planet's survival.
        EXPECT_EQ(io.random().drawCount() - before, 2u);
        EXPECT_EQ(game.deathPlanetPresent, 0);
        EXPECT_EQ(game.deathPlanetHits, 0);
        EXPECT_TRUE(cellHolds(game, 5, 5, glyph::empty));
    }
    EXPECT_EQ(game.statistics.deathPlanetsDestroyed, 2);
    EXPECT_EQ(transcript(), "Death Planet destroyed.\nDeath Planet destroyed.\n");
    EXPECT_EQ(colourOfRowStarting("Death Planet destroyed."), 15);
}

TEST_F(ImpactTest, ATorpedoDestroysTheDeathPlanetWithChanceHitsInSeven) {
    const struct {
        float hitsBefore;
        float rayFraction;       // the Nitron Ray line at 0.5 or less
        float survivalFraction;  // it survives while 7r is above the hits
        bool destroyed;
    } cases[] = {
        {0, 0.5f, 0.14f, true},         // 0.98 is not above 1
        {0, 0.51f, 0.15f, false},       // 1.05 is above 1
        {0, 0.51f, 1.0f / 7.0f, true},  // 7r is exactly 1 in single precision: not above
        {5, 0.0f, 0.99f, false},        // 6.93 is above 6
        {6, 0.9f, 0.99999994f, true},   // the seventh hit: 7r never exceeds 7
    };
    // The third case depends on this product being exactly 1. If float arithmetic rounded it
    // upwards, the planet would survive and the case would fail for a misleading reason, so the
    // test stops here first.
    ASSERT_EQ(7.0f * (1.0f / 7.0f), 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.survivalFraction);
        transcript();
        output.clearRecords();
        placeObject(3, 6, glyph::deathPlanet);
        game.deathPlanetHits = c.hitsBefore;
        const bool ray = c.rayFraction <= 0.5f;
        // The queue follows the order of the code under test: hit cue, ray roll, ray cue if the
        // ray fires, survival roll, destruction cue if the planet goes. A pair queued in the wrong
        // place would be read as a roll.
        draws({0.25f, 0.5f, c.rayFraction});
        if (ray) draws({0.75f, 0.0f});
        draws({c.survivalFraction});
        if (c.destroyed) draws({0.25f, 0.5f});
        const auto before = io.random().drawCount();
        EXPECT_TRUE(resolveImpact(game, 3.0f, 6.0f, ImpactSource::PhotonTorpedo));
        // Four draws are always made, for the hit cue and the two rolls. The first case has both
        // the ray and the destruction, so it needs 4 + 2 + 2 = 8; the second has neither and needs
        // 4.
        EXPECT_EQ(io.random().drawCount() - before, 4u + (ray ? 2u : 0u) + (c.destroyed ? 2u : 0u));
        std::string expected = "Torpedo blasts Death Planet.\n";
        if (ray) expected += "Death Planet Nitron Ray damages ship.\n";
        if (c.destroyed) expected += "Death Planet destroyed.\n";
        EXPECT_EQ(transcript(), expected);
        Tones tones{{600, 1}, {1100, 1}};
        if (ray) tones.insert(tones.end(), {{1600, 1}, {100, 1}});
        if (c.destroyed) tones.insert(tones.end(), {{600, 1}, {1100, 1}});
        EXPECT_EQ(output.tones(), tones);
        if (c.destroyed) {
            EXPECT_EQ(game.deathPlanetPresent, 0);
            EXPECT_EQ(game.deathPlanetHits, 0);
            EXPECT_TRUE(cellHolds(game, 3, 6, glyph::empty));
        } else {
            EXPECT_EQ(game.deathPlanetPresent, 1);
            // The hit is counted before the survival roll is judged, and a surviving planet keeps
            // it: starting from 5, the roll is compared with 6 and 6 stays stored.
            EXPECT_EQ(game.deathPlanetHits, c.hitsBefore + 1);
            EXPECT_TRUE(cellHolds(game, 3, 6, glyph::deathPlanet));
        }
        // The ray's message changes nothing about the ship.
        EXPECT_EQ(game.energy, 2000);
        EXPECT_EQ(game.shields, 1000);
    }
    EXPECT_EQ(game.statistics.deathPlanetsDestroyed, 3);
}

TEST_F(ImpactTest, AStarbaseHitByTheRomulanOrTheMachineCostsTheShipNothing) {
    for (ImpactSource source : {ImpactSource::DoomsdayMachine, ImpactSource::Romulan}) {
        placeObject(2, 2, glyph::starbase);
        placeObject(2, 6, glyph::starbase);
        draws({0.25f, 0.5f});
        const auto before = io.random().drawCount();
        EXPECT_TRUE(resolveImpact(game, 2.0f, 2.0f, source));
        // Although a second base remains, only the cue is drawn. The blast on the ship and the
        // signal from the remaining base belong to the torpedo alone.
        EXPECT_EQ(io.random().drawCount() - before, 2u);
        EXPECT_TRUE(cellHolds(game, 2, 2, glyph::empty));
        EXPECT_EQ(game.starbasesInQuadrant, 1);
        EXPECT_EQ(game.galaxy(4, 4), 10);
        // The second base is taken off the map and out of the count by hand, so that the next
        // round starts without bases. The Galaxy entry is not reset, yet must read 10 again.
        setCell(game, 2, 6, glyph::empty);
        game.starbasesInQuadrant = 0;
    }
    EXPECT_EQ(transcript(), "Star Base destroyed.\nStar Base destroyed.\n");
    EXPECT_EQ(game.statistics.starbasesDestroyed, 2);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.shields, 1000);
    EXPECT_EQ(game.damage[device::warpEngines], 0);
    EXPECT_EQ(colourOfRowStarting("Star Base destroyed."), 15);
}

TEST_F(ImpactTest, ATorpedoOnAStarbaseBlastsTheShip) {
    // These amounts show that a tenth is kept and rounded down: 2345 becomes 234 and 87 becomes 8.
    game.energy = 2345;
    game.shields = 87;
    placeObject(7, 3, glyph::starbase);
    placeObject(1, 1, glyph::star);
    draws({0.25f, 0.5f, 0.75f, 0.0f});
    EXPECT_TRUE(resolveImpact(game, 7.0f, 3.0f, ImpactSource::PhotonTorpedo));
    // Two cues of two draws, for the destruction and the blast. With no other base in the quadrant
    // there is no warp damage roll.
    EXPECT_EQ(io.random().drawCount(), 4u);
    EXPECT_EQ(transcript(), "Star Base destroyed.\nBlast severely damages Enterprise!\n");
    EXPECT_EQ(game.energy, 234);
    EXPECT_EQ(game.shields, 8);
    EXPECT_EQ(game.damage[device::warpEngines], 0);
    EXPECT_EQ(game.starbasesInQuadrant, 0);
    EXPECT_EQ(game.galaxy(4, 4), 1);
    EXPECT_EQ(game.statistics.starbasesDestroyed, 1);
    EXPECT_TRUE(cellHolds(game, 7, 3, glyph::empty));
    EXPECT_EQ(colourOfRowStarting("Blast severely damages Enterprise!"), 15);
}

TEST_F(ImpactTest, ARemainingBaseSignalsAndDamagesTheWarpEngines) {
    placeObject(7, 3, glyph::starbase);
    placeObject(8, 8, glyph::starbase);
    // Cue, cue, cue, then 5 x 0.5 + 0.1 = 2.6 of warp damage.
    draws({0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.5f});
    EXPECT_TRUE(resolveImpact(game, 7.0f, 3.0f, ImpactSource::PhotonTorpedo));
    EXPECT_EQ(io.random().drawCount(), 7u);
    EXPECT_EQ(transcript(),
              "Star Base destroyed.\nBlast severely damages Enterprise!\n"
              "Remaining Base sends signal\nDISABLINGNES!\n");
    EXPECT_EQ(game.energy, 200);
    EXPECT_EQ(game.shields, 100);
    // Damage is stored as a negative number, with 0 for a sound device. The comparison allows for
    // rounding, since 2.6 has no exact float value.
    EXPECT_FLOAT_EQ(game.damage[device::warpEngines], -2.6f);
    EXPECT_EQ(game.galaxy(4, 4), 10);
    EXPECT_EQ(colourOfRowStarting("DISABLINGNES!"), 15);
    EXPECT_EQ(io.screen().foreground(), 7);
}

TEST_F(ImpactTest, PositionsRoundToSectorsAndAreClampedToTheMap) {
    // x = 8.6 is still inside the quadrant; floor(9.1) = 9 is clamped to row 8, and
    // y = 0.4 gives column 0, clamped to 1. The Klingon's slot is found by the clamped sector.
    placeKlingon(1, 8, 1, 120);
    // This Klingon shares column 1 with the target but not its row, and it also keeps the kill
    // from ending the mission.
    placeKlingon(2, 1, 1, 120);
    draws({0.0f, 0.0f});
    EXPECT_TRUE(resolveImpact(game, 8.6f, 0.4f, ImpactSource::PhotonTorpedo));
    EXPECT_EQ(game.klingons[1].energy, 0);
    EXPECT_EQ(game.klingons[2].energy, 120);
    EXPECT_TRUE(cellHolds(game, 8, 1, glyph::empty));
    // 4.5 rounds up into row 5; 4.49 stays in row 4.
    placeObject(5, 6, glyph::star);
    // No draws are queued yet because sector (4, 6) is empty and the object flies on without a
    // cue.
    EXPECT_FALSE(resolveImpact(game, 4.49f, 6.0f, ImpactSource::PhotonTorpedo));
    draws({0.0f, 0.0f});
    EXPECT_TRUE(resolveImpact(game, 4.5f, 6.0f, ImpactSource::PhotonTorpedo));
    EXPECT_EQ(game.statistics.starsDestroyed, 1);
}

TEST_F(ImpactTest, TheGalaxyEntryWrittenIsTheLoadedQuadrants) {
    placeObject(2, 2, glyph::star);
    placeKlingon(1, 3, 3, 100);
    placeKlingon(2, 5, 5, 100);
    EXPECT_EQ(game.galaxy(4, 4), 201);
    // The ship has already moved on to quadrant (5, 6); the map is still that of (4, 4).
    game.quadrantRow = 5;
    game.quadrantCol = 6;
    game.galaxy(5, 6) = 123;
    draws({0.0f, 0.0f, 0.0f, 0.0f});
    // One impact on a star and one on a Klingon check both paths that write the Galaxy entry: 201
    // loses its star and one Klingon, leaving 100.
    resolveImpact(game, 2.0f, 2.0f, ImpactSource::Romulan);
    resolveImpact(game, 3.0f, 3.0f, ImpactSource::Romulan);
    EXPECT_EQ(game.galaxy(4, 4), 100);
    EXPECT_EQ(game.galaxy(5, 6), 123);
}

TEST_F(ImpactTest, TheLastKlingonOfTheGalaxyWinsAtOnce) {
    placeKlingon(1, 6, 2, 200);
    placeObject(1, 8, glyph::star);
    draws({0.0f, 0.0f});
    // The win leaves resolveImpact in the middle of its work, so the call runs inside endingOf,
    // which reports how the mission ended.
    EXPECT_EQ(endingOf([&] { resolveImpact(game, 6.0f, 2.0f, ImpactSource::PhotonTorpedo); }),
              MissionEnding::Victory);
    EXPECT_EQ(transcript(),
              "Klingon destroyed.\nAll Klingons have been destroyed.\n"
              "You have saved the Federation!\n");
    EXPECT_EQ(game.statistics.klingonsDestroyed, 1);  // counted before the end
    EXPECT_EQ(game.klingonsRemaining, 0);
    EXPECT_EQ(game.klingonsInQuadrant, 0);
    // Nothing more is done: the slot, the Galaxy entry and the cell stay as they were.
    EXPECT_EQ(game.klingons[1].energy, 200);
    EXPECT_EQ(game.galaxy(4, 4), 101);
    EXPECT_TRUE(cellHolds(game, 6, 2, glyph::klingon));
}

}  // namespace
}  // namespace quirdal::testing
