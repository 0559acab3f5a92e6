/*
 * Splits the pooled energy and shields anew: the answer is the new shield level, not an amount to
 * add.
 */
#include "combat/shield_control.h"

namespace quirdal {

void shieldControl(Game& g) {
    Console& io = g.io;
    if (deviceOut(g, device::shieldControl)) {
        io.twoBeepCue();
        io.printLine("Shield Control is non-operational");
        return;
    }
    float units;
    do {
        io.printText("Energy available ");
        io.printNumber(g.energy + g.shields);
        io.endLine();
        units = io.numericInput(QuestionKind::ShieldUnits, "Units to shields:");
        if (units <= 0) return;
    } while (g.shields - units + g.energy < 0);
    // Must come before shields is overwritten: energy 2000 and shields 500 with 800 asked leaves
    // 500 - 800 + 2000 = 1700.
    g.energy = g.shields - units + g.energy;
    g.shields = units;
    io.printText("Ship=");
    io.printNumber(g.energy);
    io.printText(",shields=");
    io.printNumber(g.shields);
    io.endLine();
}

}  // namespace quirdal
