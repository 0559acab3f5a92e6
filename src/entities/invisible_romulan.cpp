/*
 * Moves the Romulan by at most one sector each way and settles what it meets, before and after the
 * move. Reaching the ship's sector ends the mission; leaving the quadrant clears romulanPresent.
 */
#include "entities/invisible_romulan.h"

#include <cmath>

#include "combat/impact.h"
#include "endgame/mission_end.h"

namespace quirdal {

namespace {
// -1 with probability about 0.476, 0 about 0.476, +1 about 0.048: a drift towards (1, 1).
float romulanStep(Game& g) {
    return std::floor(2.1f * g.io.nextFraction()) - 1.0f;
}
}  // namespace

void romulanTurn(Game& g) {
    Console& io = g.io;
    // The first pass deals with the sector the Romulan already stands in, then moves it; the
    // second deals with the new sector and returns.
    for (int passes = 0;; ++passes) {
        if (g.romulanRow == g.sectorRow && g.romulanCol == g.sectorCol) {
            io.printLine("AAAAAGGGGGHHHHH  .....  Romulan destroys Enterprise!");
            endDestroyed(g, LeadingLine::With);
        }
        resolveImpact(g, g.romulanRow, g.romulanCol, ImpactSource::Romulan);
        if (passes > 0) return;
        g.romulanRow += romulanStep(g);
        g.romulanCol += romulanStep(g);
        // Returns before the next pass, so resolveImpact() is not given a position off the grid.
        if (g.romulanRow < 1 || g.romulanRow > 8 || g.romulanCol < 1 || g.romulanCol > 8) {
            io.printLine("Romulan has left this quadrant.");
            io.twoBeepCue();
            g.romulanPresent = 0;
            return;
        }
        io.printLine("Romulan has moved.");
        io.twoBeepCue();
    }
}

}  // namespace quirdal
