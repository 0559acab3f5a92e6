#include "navigation/hyperspace.h"

#include <cmath>

#include "entities/invisible_romulan.h"

namespace quirdal {

Continuation hyperspaceJump(Game& g) {
    Console& io = g.io;
    io.printLine("Attempting Hyperspace jump!");
    io.normalColours();
    if (g.energy <= 500) {
        io.printLine("Not enough energy");
        io.endLine();
        return Continuation::CommandPrompt;
    }
    io.endLine();
    io.printLine("Enterprise drops into Hyperspace");
    io.endLine();
    g.energy = std::floor(g.energy - (100.0f * io.nextFraction() + 400.0f));
    g.sectorRow = drawOneToEight(io);
    g.sectorCol = drawOneToEight(io);
    g.quadrantRow = drawOneToEight(io);
    if (g.romulanPresent != 0) romulanTurn(g);
    return Continuation::EnterQuadrant;
}

}  // namespace quirdal
