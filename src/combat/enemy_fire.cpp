/*
 * Plays the Klingons' turn: klingonsFire walks the three slots, and each one with energy left hits
 * the Enterprise and then, while it is present, the Cruiser. Both hits divide the slot's energy by
 * its distance, scale it by a random factor, take the result off the target's shields and share
 * one report. Presence is read afresh for each slot, so once the Cruiser is destroyed the
 * remaining Klingons fire at the ship alone.
 */
#include "combat/enemy_fire.h"

#include <cmath>

#include "systems/damage.h"

namespace quirdal {

namespace {

float damageChance(float hit) {
    // The bounds are exclusive: a hit of 100 still has a 5% chance of damage, 101 has 20% and 201
    // has 50%.
    float p = 0.05f;
    if (hit > 100) p = 0.2f;
    if (hit > 200) p = 0.5f;
    return p;
}

// The hit's two lines ("... from Klingon at  r , c " and the shields left), then the pause.
void reportBlast(Console& io, float hit, std::string_view target, const KlingonSlot& k,
                 std::string_view opening, float shieldsLeft) {
    io.printNumber(hit);
    io.printText(target);
    io.printNumberPair(k.row, k.col);
    io.endLine();
    io.printText(opening);
    io.printNumber(shieldsLeft);
    io.printLine(" shield strength left)");
    io.shortPause();
}

void hitShip(Game& g, int slot, float energy) {
    Console& io = g.io;
    const KlingonSlot& k = g.klingons[slot];
    // Energy 200 at distance 2 with a draw of 0.5 gives 200 / 2 * 2.5 = 250.
    const float hit = std::floor(energy / distanceToShip(g, slot) * (2.0f + io.nextFraction()));
    g.shields -= hit;
    io.fourBeepCue();
    reportBlast(io, hit, " unit hit on Enterprise from Klingon at ", k, "     (", g.shields);
    if (io.nextFraction() > damageChance(hit)) return;
    const int device = toIndex(drawOneToEight(io));
    // The device loses between 0.25 and 1.25, whatever the size of the hit.
    g.damage[device] -= io.nextFraction() + 0.25f;
    printDeviceName(g, device);
    io.printLine(" Damaged by Klingon blast");
}

void hitCruiser(Game& g, int slot, float energy) {
    Console& io = g.io;
    const KlingonSlot& k = g.klingons[slot];
    const float hit = std::floor(energy / distanceToCruiser(g, slot) * (2.0f + io.nextFraction()));
    g.cruiserShields -= hit;
    // No cue for a hit on the Cruiser.
    reportBlast(io, hit, " Unit hit on Cruiser from Klingon at", k, "    (", g.cruiserShields);
    // Shields at exactly zero already lose the Cruiser.
    if (g.cruiserShields > 0) return;
    io.alert("**** Cruiser destroyed ****");
    setCell(g, g.cruiserRow, g.cruiserCol, glyph::empty);
    g.statistics.cruisersDestroyed += 1;
    g.cruiserPresent = 0;
}

}  // namespace

void klingonsFire(Game& g) {
    if (g.condition == "DOCKED") {
        g.io.printLine("Base shields protect Enterprise");
        g.io.twoBeepCue();
        return;
    }
    if (g.klingonsInQuadrant <= 0) return;
    for (int slot = 1; slot <= 3; ++slot) {
        const float energy = g.klingons[slot].energy;
        if (energy <= 0) continue;
        hitShip(g, slot, energy);
        if (g.cruiserPresent != 0) hitCruiser(g, slot, energy);
    }
}

}  // namespace quirdal
