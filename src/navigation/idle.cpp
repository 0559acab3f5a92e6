#include "navigation/idle.h"

#include <cmath>
#include <optional>
#include <string>

#include "combat/enemy_fire.h"
#include "endgame/mission_end.h"
#include "entities/death_planet.h"
#include "entities/invisible_romulan.h"
#include "systems/damage.h"

namespace quirdal {

namespace {

// Asks for a period that ends before the time limit; 0 or below means no idling.
std::optional<float> idlePeriod(Game& g) {
    Console& io = g.io;
    for (;;) {
        const float period =
            io.numericInput(QuestionKind::IdlePeriod, "Enter idle period in stardates:");
        if (period <= 0) return std::nullopt;
        if (g.stardate + period < g.startStardate + g.missionLength) return period;
        io.alert("We can't wait that long!");
    }
}

// True when the player chose to cancel rather than be attacked.
bool cancelUnderAttack(Game& g) {
    for (;;) {
        const std::string answer =
            toUpper(g.io.textInput(QuestionKind::IdleCancel, "Cancel the idle period? (yes/no) "));
        if (answer == "YES") return true;
        if (answer == "NO") return false;
    }
}

}  // namespace

void idleInSpace(Game& g) {
    Console& io = g.io;
    const std::optional<float> period = idlePeriod(g);
    if (!period) return;
    float attacks = std::floor(*period);
    if (attacks == 0) attacks = 1;
    if (g.klingonsInQuadrant > 0) {
        io.twoBeepCue();
        io.printLine("The Klingons will attack the Enterprise.");
        io.normalColours();
        if (cancelUnderAttack(g)) return;
        for (float i = 0; i < attacks; ++i) {
            if (g.shields <= 0) continue;
            klingonsFire(g);
            deathPlanetDrain(g);
        }
        if (g.shields <= 0) endDestroyed(g, LeadingLine::With);
    }
    g.stardate += *period;
    if (g.romulanPresent != 0) romulanTurn(g);
    g.deathPlanetChance += 0.01f * *period;
    repairWhileIdle(g, *period);
}

}  // namespace quirdal
