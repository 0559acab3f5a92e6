/*
 * Tests the invariant checker from both sides: a consistent quadrant must give no complaint, and a
 * damaged one must give at least one. The fixture supplies a fresh mission and the place helpers
 * keep map, counts and galaxy entry in step, so a complaint comes from the break itself. The last
 * test feeds a falling stardate to the watch that remembers the previous prompt.
 */
#include "support/invariants.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

class Invariants : public GameFixture {};

TEST_F(Invariants, HoldForAConsistentQuadrant) {
    placeKlingon(1, 2, 2, 200);
    placeObject(6, 6, glyph::starbase);
    placeObject(1, 8, glyph::star);
    EXPECT_TRUE(checkInvariants(game).empty());
}

TEST_F(Invariants, CatchEachKindOfBreak) {
    placeKlingon(1, 2, 2, 200);
    struct Break {
        const char* what;
        void (*apply)(GameState&);
    };
    const Break breaks[] = {
        {"galaxy count", [](GameState& g) { g.klingonsRemaining += 1; }},
        {"dead slot on map", [](GameState& g) { g.klingons[1].energy = 0; }},
        {"second ship", [](GameState& g) { setCell(g, 8, 8, glyph::enterprise); }},
        {"stray star", [](GameState& g) { setCell(g, 7, 7, glyph::star); }},
        {"planet flag", [](GameState& g) { g.deathPlanetPresent = 1; }},
        {"cruiser flag", [](GameState& g) { g.cruiserPresent = 1; }},
        {"fractional torpedoes", [](GameState& g) { g.torpedoes = 2.5f; }},
        {"code out of range", [](GameState& g) { g.galaxy(1, 1) = 409; }},
    };
    for (const Break& b : breaks) {
        // Each case damages its own copy of the valid game, so breaks never add up.
        GameState broken = game;
        b.apply(broken);
        EXPECT_FALSE(checkInvariants(broken).empty()) << b.what;
    }
}

TEST_F(Invariants, TheStardateMayNotGoBackWithinAVoyage) {
    InvariantWatch watch;
    EXPECT_TRUE(watch.atPrompt(game, true).empty());
    game.stardate -= 1;
    // The first call stored 2500, so 2499 without a new voyage is a step back.
    EXPECT_FALSE(watch.atPrompt(game, false).empty());
    EXPECT_TRUE(watch.atPrompt(game, true).empty());
}

}  // namespace
}  // namespace quirdal::testing
