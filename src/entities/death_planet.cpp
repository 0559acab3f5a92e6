#include "entities/death_planet.h"

#include <cmath>

namespace quirdal {

void deathPlanetDrain(Game& g) {
    if (g.deathPlanetPresent == 0) return;
    g.io.alert("Energy sucked out of Enterprise by Mystery Death Planet.");
    g.energy = std::floor(g.io.nextFraction() * g.energy);
    // The Cruiser's shields are drained too, whether or not one is in the quadrant.
    g.cruiserShields = std::floor(g.io.nextFraction() * g.cruiserShields);
}

}  // namespace quirdal
