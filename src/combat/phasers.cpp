/*
 * Fires one phaser volley: the units asked for leave the ship's energy and are shared among the
 * Klingons of the quadrant, weakened by distance. For each live slot the Enterprise hits first,
 * the Cruiser may add a shot paid for from its own shields, and only then is the Klingon tested
 * for destruction. The last Klingon of the mission ends the game at once; otherwise the survivors
 * fire back when the volley is over.
 */
#include "combat/phasers.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "combat/enemy_fire.h"
#include "endgame/mission_end.h"

namespace quirdal {

namespace {

void computerWarning(Game& g) {
    if (!deviceOut(g, device::computer)) return;
    g.io.alert("Computer failure hampers accuracy");
}

// Asks for the units until they fit the energy; 0 or below cancels (nullopt).
std::optional<float> unitsToFire(Game& g) {
    Console& io = g.io;
    for (;;) {
        computerWarning(g);
        io.printLine("Phasors locked on target,");
        io.printText("Energy available ");
        io.printNumber(g.energy);
        io.endLine();
        const float units = io.numericInput(QuestionKind::PhaserEnergy, "Units to fire: ");
        if (units <= 0) return std::nullopt;
        if (units <= g.energy) return units;
    }
}

// Prints the slot's energy as it stands, so callers must take the hit off first.
void reportHit(Game& g, std::string_view who, float hit, int slot, std::string_view indent) {
    Console& io = g.io;
    const KlingonSlot& k = g.klingons[slot];
    io.endLine();
    io.printText(who);
    io.printNumber(hit);
    io.printText(" unit hit on Klingon at ");
    io.printNumberPair(k.row, k.col);
    io.endLine();
    io.printText(indent);
    io.printNumber(k.energy);
    io.printLine(" power left)");
    io.shortPause();
}

void cruiserShot(Game& g, int slot) {
    if (g.cruiserPresent == 0 || g.cruiserShields < 0) return;
    // A quarter of the shields is the shot's strength: 400 against one Klingon at distance 2 with
    // a draw of 0.5 gives 100 / 2 * 2.5 = 125.
    const float hit =
        std::floor(0.25f * g.cruiserShields / (g.klingonsInQuadrant * distanceToCruiser(g, slot)) *
                   (2.0f + g.io.nextFraction()));
    g.klingons[slot].energy -= hit;
    g.io.fiveBeepCue();
    reportHit(g, "Cruiser makes ", hit, slot, "    (");
    // The Cruiser pays for its shot with as many shield units as the hit was worth.
    g.cruiserShields -= hit;
}

}  // namespace

void destroyKlingon(Game& g, int slot) {
    Console& io = g.io;
    const KlingonSlot& k = g.klingons[slot];
    io.highlightColours();
    io.twoBeepCue();
    io.printText("Klingon at ");
    io.printNumberPair(k.row, k.col);
    io.printLine(" destroyed!");
    io.normalColours();
    // No endVictory is passed here, unlike in the torpedo path, so the caller tests
    // klingonsRemaining itself.
    removeKlingon(g, k.row, k.col);
}

void firePhasers(Game& g) {
    Console& io = g.io;
    // Besides sparing a useless question, this keeps a zero count from reaching the division below
    // as the volley starts.
    if (g.klingonsInQuadrant <= 0) {
        io.printLine("No Klingons in this quadrant.");
        return;
    }
    if (deviceOut(g, device::phaserControl)) {
        io.alert("PHASORS ARE DAMAGED.");
        return;
    }
    const std::optional<float> units = unitsToFire(g);
    // Cancelling costs no energy and draws no return fire.
    if (!units) return;
    float x = *units;
    g.energy -= x;
    // A broken computer wastes part of the volley; the energy spent stays the whole amount.
    if (deviceOut(g, device::computer)) x = 0.5f * x * io.nextFraction();
    for (int slot = 1; slot <= 3; ++slot) {
        KlingonSlot& k = g.klingons[slot];
        if (k.energy <= 0) continue;
        // With 300 units, three Klingons, distance 2 and a draw of 0.5 the hit is 300 / 6 * 2.5 =
        // 125. The count is read anew for each slot.
        const float hit = std::floor(x / (g.klingonsInQuadrant * distanceToShip(g, slot)) *
                                     (2.0f + io.nextFraction()));
        io.fiveBeepCue();
        k.energy -= hit;
        reportHit(g, "Enterprise makes ", hit, slot, "  (");
        cruiserShot(g, slot);
        if (k.energy <= 0) {
            io.endLine();
            destroyKlingon(g, slot);
            if (g.klingonsRemaining <= 0) endVictory(g);
        }
    }
    io.endLine();
    klingonsFire(g);
}

}  // namespace quirdal
