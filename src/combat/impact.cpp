/*
 * Works out what a moving object strikes: resolveImpact rounds the point to a sector, reads the
 * map there and hands the sector to the routine for the object found. Each routine updates the
 * counts and flags of the quadrant, adds to the statistics and empties the cell, except that a
 * Death Planet may outlast a torpedo. The source of the impact matters only for the Death Planet
 * and the starbase.
 */
#include "combat/impact.h"

#include <algorithm>
#include <cmath>

#include "endgame/mission_end.h"

namespace quirdal {

namespace {

void destroyCruiser(Game& g, float row, float col) {
    g.io.alert("Cruiser destroyed.");
    g.cruiserPresent = 0;
    g.statistics.cruisersDestroyed += 1;
    setCell(g, row, col, glyph::empty);
}

void destroyKlingonAt(Game& g, float row, float col) {
    g.io.alert("Klingon destroyed.");
    // endVictory is handed over as the way to end a won mission, in which case the slot below is
    // not reached.
    removeKlingon(g, row, col, endVictory);
    for (int slot = 1; slot <= 3; ++slot) {
        if (g.klingons[slot].row == row && g.klingons[slot].col == col) {
            // Phasers and Klingon fire skip slots without energy, so this is what takes the
            // Klingon out of the fight.
            g.klingons[slot].energy = 0;
            break;
        }
    }
}

void destroyStar(Game& g, float row, float col) {
    g.io.twoBeepCue();
    g.io.printLine("Star destroyed.");
    g.statistics.starsDestroyed += 1;
    // The count must drop before rewriteQuadrantCode runs, so that the rewrite sees the new number
    // of stars.
    g.starsInQuadrant -= 1;
    rewriteQuadrantCode(g);
    setCell(g, row, col, glyph::empty);
}

void hitDeathPlanet(Game& g, float row, float col, ImpactSource source) {
    Console& io = g.io;
    // This compares the order of the enumerators: a source declared below PhotonTorpedo skips the
    // dice and destroys the planet at once.
    if (source >= ImpactSource::PhotonTorpedo) {
        g.deathPlanetHits += 1;
        io.twoBeepCue();
        io.printLine("Torpedo blasts Death Planet.");
        if (io.nextFraction() <= 0.5f) {
            io.printLine("Death Planet Nitron Ray damages ship.");
            io.twoBeepCue();
        }
        // With h hits so far the planet goes with probability h/7.
        if (7.0f * io.nextFraction() > g.deathPlanetHits) return;
    }
    g.io.alert("Death Planet destroyed.");
    g.deathPlanetPresent = 0;
    g.statistics.deathPlanetsDestroyed += 1;
    // The next Death Planet starts again from no hits, or its first torpedo would inherit these
    // odds.
    g.deathPlanetHits = 0;
    setCell(g, row, col, glyph::empty);
}

void destroyStarbase(Game& g, float row, float col, ImpactSource source) {
    Console& io = g.io;
    io.highlightColours();
    io.twoBeepCue();
    io.printLine("Star Base destroyed.");
    g.statistics.starbasesDestroyed += 1;
    io.normalColours();
    g.starbasesInQuadrant -= 1;
    if (source >= ImpactSource::PhotonTorpedo) {
        g.io.alert("Blast severely damages Enterprise!");
        // Energy and shields each keep a tenth, rounded down: 2995 becomes 299.
        g.energy = std::floor(0.1f * g.energy);
        g.shields = std::floor(0.1f * g.shields);
        // The count is already lowered, so this asks whether another base is left; if so, the warp
        // engines lose 0.1 to 5.1.
        if (g.starbasesInQuadrant != 0) {
            io.highlightColours();
            io.twoBeepCue();
            io.printLine("Remaining Base sends signal");
            io.printLine("DISABLINGNES!");
            io.normalColours();
            g.damage[device::warpEngines] -= 5.0f * io.nextFraction() + 0.1f;
        }
    }
    rewriteQuadrantCode(g);
    setCell(g, row, col, glyph::empty);
}

}  // namespace

bool resolveImpact(Game& g, float x, float y, ImpactSource source) {
    // Rounds to the nearest sector with halves going up, then keeps it on the 8 by 8 map: 3.5
    // becomes 4, and 8.7 rounds to 9 but is held at 8.
    const float row = std::clamp(std::floor(x + 0.5f), 1.0f, 8.0f);
    const float col = std::clamp(std::floor(y + 0.5f), 1.0f, 8.0f);
    if (cellHolds(g, row, col, glyph::empty)) return false;
    const std::string found = g.sectorMap(toIndex(row), toIndex(col));
    if (found == glyph::cruiser)
        destroyCruiser(g, row, col);
    else if (found == glyph::klingon)
        destroyKlingonAt(g, row, col);
    else if (found == glyph::star)
        destroyStar(g, row, col);
    else if (found == glyph::deathPlanet)
        hitDeathPlanet(g, row, col, source);
    else if (found == glyph::starbase)
        destroyStarbase(g, row, col, source);
    // The sector counts as occupied even when a Death Planet survived, which stops the torpedo
    // there.
    return true;
}

}  // namespace quirdal
