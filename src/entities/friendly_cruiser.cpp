/*
 * Brings in at most one Cruiser at a time, and only where there are Klingons.
 */
#include "entities/friendly_cruiser.h"

#include <cmath>

namespace quirdal {

void cruiserArrival(Game& g) {
    if (g.klingonsInQuadrant == 0 || g.cruiserPresent == 1) return;
    // More Klingons make help likelier: one needs a fraction just over 0.9, four just over 0.45.
    if (g.io.nextFraction() * std::sqrt(g.klingonsInQuadrant) < 0.9000001f) return;
    g.cruiserPresent = 1;
    g.cruiserShields = std::floor(2000.0f * g.io.nextFraction());
    const Sector s = findEmptySector(g);
    g.cruiserRow = s.row;
    g.cruiserCol = s.col;
    setCell(g, s.row, s.col, glyph::cruiser);
    g.io.printLine("A friendly star Cruiser has entered the quadrant.");
    g.io.cruiserPause();
}

}  // namespace quirdal
