/*
 * Compares facts that the game state holds in more than one place: glyphs on the map, live Klingon
 * slots, quadrant counts, presence flags and galaxy codes. The checks only read the state and
 * append messages to one shared list without stopping, so a single break can be reported several
 * times. The watch runs the same checks and adds the one rule that needs memory from prompt to
 * prompt, that of the stardate.
 */
#include "support/invariants.h"

#include <cmath>
#include <sstream>

namespace quirdal::testing {

namespace {

// The finite test is needed because infinity equals its own floor and would otherwise pass.
bool whole(float x) {
    return std::isfinite(x) && std::floor(x) == x;
}

std::string at(int row, int col) {
    std::ostringstream out;
    out << "(" << row << "," << col << ")";
    return out.str();
}

void checkGalaxy(const GameState& g, std::vector<std::string>& broken) {
    float klingons = 0;
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            const float code = g.galaxy(row, col);
            const QuadrantContents q = decodeQuadrant(code);
            // The limits apply to each part on its own: at most 3 Klingons, 3 starbases and 8
            // stars.
            if (!whole(code) || code < 0 || q.klingons > 3 || q.starbases > 3 || q.stars > 8)
                broken.push_back("galaxy code out of range at " + at(row, col) + ": " +
                                 std::to_string(code));
            // A code out of range still adds its Klingons, so it may set off the total's message
            // as well.
            klingons += q.klingons;
        }
    }
    // Whole numbers this small are exact in a float, so a plain comparison is enough.
    if (klingons != g.klingonsRemaining)
        broken.push_back("klingonsRemaining " + std::to_string(g.klingonsRemaining) +
                         " but the galaxy holds " + std::to_string(klingons));
}

void checkLoadedQuadrant(const GameState& g, std::vector<std::string>& broken) {
    int klingons = 0, starbases = 0, stars = 0, ships = 0, planets = 0, cruisers = 0;
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            const std::string& cell = g.sectorMap(row, col);
            // Each comparison adds 0 or 1, which makes these sums glyph counts.
            klingons += cell == glyph::klingon;
            starbases += cell == glyph::starbase;
            stars += cell == glyph::star;
            planets += cell == glyph::deathPlanet;
            cruisers += cell == glyph::cruiser;
            if (cell == glyph::enterprise) {
                ++ships;
                // Checked for each ship glyph found, so a second one is reported by its position
                // here and by the count below.
                if (row != g.sectorRow || col != g.sectorCol)
                    broken.push_back("the ship's glyph at " + at(row, col) +
                                     " but the ship at sector " +
                                     at(toIndex(g.sectorRow), toIndex(g.sectorCol)));
            }
        }
    }
    int live = 0;
    for (int slot = 1; slot <= 3; ++slot) {
        const KlingonSlot& k = g.klingons[slot];
        // A slot without energy is free, and whatever position it still holds is ignored.
        if (k.energy <= 0) continue;
        ++live;
        // The bounds come first because the map may only be read with indices from 1 to 8; the
        // short circuit keeps a bad position from reaching it.
        if (k.row < 1 || k.row > 8 || k.col < 1 || k.col > 8 ||
            g.sectorMap(toIndex(k.row), toIndex(k.col)) != glyph::klingon)
            broken.push_back("live Klingon slot " + std::to_string(slot) + " at " +
                             at(toIndex(k.row), toIndex(k.col)) + " has no Klingon glyph");
    }
    // Also catches two live slots on the same cell: both find a Klingon glyph above, but 2 live
    // slots face 1 glyph.
    if (klingons != g.klingonsInQuadrant || live != klingons)
        broken.push_back("Klingons: " + std::to_string(klingons) + " on the map, " +
                         std::to_string(live) + " live slots, klingonsInQuadrant " +
                         std::to_string(g.klingonsInQuadrant));
    if (starbases != g.starbasesInQuadrant)
        broken.push_back("starbases on the map " + std::to_string(starbases) + " vs " +
                         std::to_string(g.starbasesInQuadrant));
    if (stars != g.starsInQuadrant)
        broken.push_back("stars on the map " + std::to_string(stars) + " vs " +
                         std::to_string(g.starsInQuadrant));
    if (ships != 1) broken.push_back("ship glyphs on the map: " + std::to_string(ships));
    // Any flag value other than zero counts as present and calls for exactly one glyph.
    if (planets != (g.deathPlanetPresent != 0 ? 1 : 0))
        broken.push_back("Death Planet glyphs " + std::to_string(planets) + " with present " +
                         std::to_string(g.deathPlanetPresent));
    // The count guards against a second cruiser, the range tests guard the map read, and the last
    // test ties the glyph to the stored position.
    const bool cruiserShown =
        cruisers == 1 && g.cruiserRow >= 1 && g.cruiserRow <= 8 && g.cruiserCol >= 1 &&
        g.cruiserCol <= 8 &&
        g.sectorMap(toIndex(g.cruiserRow), toIndex(g.cruiserCol)) == glyph::cruiser;
    // While the cruiser is absent its stored position does not matter; only a leftover glyph is an
    // error.
    if ((g.cruiserPresent != 0) ? !cruiserShown : cruisers != 0)
        broken.push_back("Cruiser glyphs " + std::to_string(cruisers) + " with present " +
                         std::to_string(g.cruiserPresent));
    // A loaded row below 1 names no galaxy entry, so there is nothing to compare. Otherwise the
    // code must match the counts, which were themselves held against the map above.
    if (g.loadedQuadrantRow >= 1 &&
        g.galaxy(g.loadedQuadrantRow, g.loadedQuadrantCol) !=
            encodeQuadrant(g.klingonsInQuadrant, g.starbasesInQuadrant, g.starsInQuadrant))
        broken.push_back("the loaded quadrant's galaxy code differs from its counts");
}

void checkWholeNumbers(const GameState& g, std::vector<std::string>& broken) {
    const MissionStatistics& s = g.statistics;
    // These are held as floats, so a fraction could creep in unseen: 2.5 torpedoes is reported
    // here, as is an infinite or NaN count.
    const float counts[] = {g.torpedoes,         s.starsDestroyed,        s.klingonsDestroyed,
                            s.cruisersDestroyed, s.deathPlanetsDestroyed, s.romulansDestroyed,
                            s.starbasesDestroyed};
    for (float c : counts)
        if (!whole(c)) broken.push_back("a count is not a whole number: " + std::to_string(c));
}

}  // namespace

std::vector<std::string> checkInvariants(const GameState& g) {
    std::vector<std::string> broken;
    checkGalaxy(g, broken);
    checkLoadedQuadrant(g, broken);
    checkWholeNumbers(g, broken);
    return broken;
}

std::vector<std::string> InvariantWatch::atPrompt(const GameState& g, bool newVoyage) {
    std::vector<std::string> broken = checkInvariants(g);
    // The first call has no earlier stardate to compare with, so it is treated like a new voyage.
    // An unchanged stardate passes, since commands need not take time.
    if (newVoyage || !started_) {
        started_ = true;
    } else if (g.stardate < lastStardate_) {
        broken.push_back("the stardate went back from " + std::to_string(lastStardate_) + " to " +
                         std::to_string(g.stardate));
    }
    // Stored even after a failure, so one step back is reported once: 2500, 2499, 2499 gives a
    // single message.
    lastStardate_ = g.stardate;
    return broken;
}

}  // namespace quirdal::testing
