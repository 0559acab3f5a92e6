/*
 * Sends the Doomsday Machine through the quadrant from column 8, on a random row and course. Each
 * pass of the loop prints its position, compares it with the ship's sector, resolves what it hits
 * there and then moves it one step. The passage returns once the Machine is outside; meeting the
 * ship ends the mission instead.
 */
#include "entities/doomsday_machine.h"

#include <cmath>

#include "combat/impact.h"
#include "endgame/mission_end.h"

namespace quirdal {

namespace {
// Positions are rounded to sectors, so 8.4 is still sector 8 while 8.5 would be 9. The low side is
// stricter: 0.9 is already outside.
bool leftQuadrant(float x, float y) {
    return x < 1 || x >= 8.5f || y < 1 || y >= 8.5f;
}

[[noreturn]] void eatEnterprise(Game& g) {
    Console& io = g.io;
    io.highlightColours();
    for (int i = 0; i < 10; ++i)
        io.twoBeepCue();
    io.printLine("*** Munch Chomp Burp ... no more Enterprise ***!!!");
    io.normalColours();
    io.shortPause();
    endDestroyed(g, LeadingLine::With);
}
}  // namespace

void doomsdayPassage(Game& g) {
    Console& io = g.io;
    io.endLine();
    for (int i = 0; i < 5; ++i)
        io.twoBeepCue();
    io.printLine("All hands alert for Kelvin Doomsday Machine!!!");
    io.normalColours();
    io.printLine("Doomsday Machine track....");
    const float course = 4.5f + io.nextFraction();
    // A whole row from 3 up: a fraction of 0.5 gives 6.
    float x = std::floor(6.0f * io.nextFraction() + 3.0f);
    float y = 8;
    const float dx = dropSmallStep(courseRowStep(g, course));
    const float dy = dropSmallStep(courseColStep(g, course));
    for (;;) {
        io.printFormatted("   ##.# , ##.#", {x, y});
        io.endLine();
        // Tested before the impact, so the ship's own sector never reaches resolveImpact().
        if (std::floor(x + 0.5f) == g.sectorRow && std::floor(y + 0.5f) == g.sectorCol)
            eatEnterprise(g);
        // The Machine eats whatever it meets and goes on; it never sees the Romulan.
        resolveImpact(g, x, y, ImpactSource::DoomsdayMachine);
        x += dx;
        y += dy;
        io.randomTone();
        if (leftQuadrant(x, y)) {
            io.printLine("Kelvin Machine leaves quadrant.");
            return;
        }
    }
}

}  // namespace quirdal
