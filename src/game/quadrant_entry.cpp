/*
 * Rebuilds what belongs to one quadrant from its packed galaxy entry. The old counts, Klingon
 * slots and map are wiped first, then the ship is set down, and the other objects follow one by
 * one on sectors that findEmptySector picks. The order matters: each glyph must be on the map
 * before the next search, or two objects could share a sector.
 */
#include "game/quadrant_entry.h"

#include <cmath>

#include "entities/death_planet.h"

namespace quirdal {

namespace {

bool insideGalaxy(float row, float col) {
    return row >= 1 && row <= 8 && col >= 1 && col <= 8;
}

void lowShieldWarning(Game& g) {
    // Shields of exactly 200 still bring the warning.
    if (g.klingonsInQuadrant == 0 || g.shields > 200) return;
    g.io.highlightColours();
    g.io.printLine("Combat Area - Condition Red");
    g.io.printLine("***Shields dangerously low***");
    g.io.normalColours();
    g.io.twoBeepCue();
}

void placeDeathPlanet(Game& g) {
    if (g.io.nextFraction() > g.deathPlanetChance) return;
    g.deathPlanetPresent = 1;
    const Sector s = findEmptySector(g);
    setCell(g, s.row, s.col, glyph::deathPlanet);
    g.io.highlightColours();
    g.io.twoBeepCue();
    g.io.printLine("**Quadrant contains Mystery");
    g.io.printLine("DEATH Planet!!!**");
    g.io.normalColours();
    deathPlanetDrain(g);
}

void placeKlingons(Game& g) {
    const int count = toIndex(g.klingonsInQuadrant);
    // Slots are counted from 1; those past count keep the blank state enterQuadrant gave them.
    for (int slot = 1; slot <= count; ++slot) {
        const Sector s = findEmptySector(g);
        setCell(g, s.row, s.col, glyph::klingon);
        KlingonSlot& k = g.klingons[slot];
        k.row = s.row;
        k.col = s.col;
        // 100 to 299 units, so a fraction of 0.5 gives 200; about one in ten is a commander with
        // ten times that, 2000 here.
        k.energy = std::floor(200.0f * g.io.nextFraction()) + 100.0f;
        if (g.io.nextFraction() <= 0.1f) {
            g.io.alert("Quadrant contains Klingon Commander!");
            k.energy *= 10.0f;
        }
    }
}

void placeObjects(Game& g, float count, Glyph what) {
    for (int i = 0; i < toIndex(count); ++i) {
        const Sector s = findEmptySector(g);
        setCell(g, s.row, s.col, what);
    }
}

void placeRomulan(Game& g) {
    if (g.io.nextFraction() > 0.4f) return;
    g.io.alert("Quadrant contains Invisible Romulan!");
    g.romulanPresent = 1;
    // Only the coordinates are kept; no glyph is set, so the map does not give it away.
    const Sector s = findEmptySector(g);
    g.romulanRow = s.row;
    g.romulanCol = s.col;
}

}  // namespace

void enterQuadrant(Game& g) {
    g.klingonsInQuadrant = 0;
    g.starbasesInQuadrant = 0;
    g.starsInQuadrant = 0;
    g.loadedQuadrantRow = 0;
    g.loadedQuadrantCol = 0;
    // Outside the galaxy there is no entry to decode: the counts stay zero and the loaded quadrant
    // 0, 0, yet the map is still built around the ship.
    if (insideGalaxy(g.quadrantRow, g.quadrantCol)) {
        const QuadrantContents q =
            decodeQuadrant(g.galaxy(toIndex(g.quadrantRow), toIndex(g.quadrantCol)));
        g.klingonsInQuadrant = q.klingons;
        g.starbasesInQuadrant = q.starbases;
        g.starsInQuadrant = q.stars;
        g.loadedQuadrantRow = toIndex(g.quadrantRow);
        g.loadedQuadrantCol = toIndex(g.quadrantCol);
        lowShieldWarning(g);
    }
    g.klingons.fill(KlingonSlot{});
    clearMap(g);
    g.cruiserPresent = 0;
    g.deathPlanetHits = 0;
    g.deathPlanetPresent = 0;
    setCell(g, g.sectorRow, g.sectorCol, glyph::enterprise);
    placeDeathPlanet(g);
    placeKlingons(g);
    placeObjects(g, g.starbasesInQuadrant, glyph::starbase);
    placeObjects(g, g.starsInQuadrant, glyph::star);
    placeRomulan(g);
}

}  // namespace quirdal
