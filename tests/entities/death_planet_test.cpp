/*
 * Checks deathPlanetDrain, which does nothing without a death planet and otherwise leaves the
 * ship's energy and the cruiser's shields at floor(value x r), with a separate random r for each.
 * The fractions are queued in the order they are drawn: two for the message's cue, one for the
 * energy, one for the cruiser. The table test builds a fresh console and game for each row, so
 * tones, screen and draw queue start empty.
 */
#include "entities/death_planet.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

class DeathPlanetDrainTest : public CueFixture {};

TEST_F(DeathPlanetDrainTest, NothingWithoutAPlanet) {
    game.deathPlanetPresent = 0;
    game.cruiserShields = 800;
    draws({0.5f, 0.5f, 0.5f, 0.5f});
    deathPlanetDrain(game);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.cruiserShields, 800);
    EXPECT_EQ(drawCount(), 0u);
    EXPECT_EQ(transcript(), "");
}

TEST_F(DeathPlanetDrainTest, CueMessageThenEnergyThenCruiserShields) {
    struct Case {
        float energy, cruiserShields, rEnergy, rCruiser, energyAfter, cruiserAfter;
    };
    // 2000 x (1 - 2^-24) rounds to 2000 - 2^-13: floor 1999, never the energy itself.
    const Case cases[] = {
        {2000, 1000, 0.5f, 0.25f, 1000, 250}, {2000, 0, 0.99999994f, 0.99f, 1999, 0},
        {2000, 400, 0.0f, 0.5f, 0, 200},      {0.5f, 1999, 0.99f, 0.75f, 0, 1499},
        {1987.5f, 3, 0.5f, 0.5f, 993, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.energy << " with r " << c.rEnergy);
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        g.deathPlanetPresent = 1;
        g.cruiserPresent = 0;  // drained all the same
        g.energy = c.energy;
        g.cruiserShields = c.cruiserShields;
        // The cue turns 0.25 and 0.5 into 600 and 1100 Hz, so a changed draw order would show in
        // both the tones and the amounts.
        console.random().queueFractions({0.25f, 0.5f, c.rEnergy, c.rCruiser});
        deathPlanetDrain(g);
        console.flush();
        EXPECT_EQ(g.energy, c.energyAfter);
        EXPECT_EQ(g.cruiserShields, c.cruiserAfter);
        EXPECT_EQ(out.transcript(),
                  cue(2) + "Energy sucked out of Enterprise by Mystery Death Planet.\n");
        EXPECT_EQ(out.frequencies(), (std::vector<int>{600, 1100}));
        // The message stands in highlight colour 15; the normal colour 7 must be back afterwards.
        EXPECT_EQ(console.screen().at(1, 1).fg, 15);
        EXPECT_EQ(console.screen().foreground(), 7);
        EXPECT_EQ(console.random().queuedFractions(), 0u);
    }
}

}  // namespace
}  // namespace quirdal::testing
