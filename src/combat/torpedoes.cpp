#include "combat/torpedoes.h"

#include <algorithm>
#include <cmath>

#include "combat/enemy_fire.h"
#include "endgame/directions.h"
#include "endgame/mission_end.h"

namespace quirdal {

namespace {

void alert(Game& g, std::string_view message) {
    g.io.highlightColours();
    g.io.twoBeepCue();
    g.io.printLine(message);
    g.io.normalColours();
}

void destroyCruiser(Game& g, float row, float col) {
    alert(g, "Cruiser destroyed.");
    g.cruiserPresent = 0;
    g.statistics.cruisersDestroyed += 1;
    setCell(g, row, col, glyph::empty);
}

void destroyKlingonAt(Game& g, float row, float col) {
    alert(g, "Klingon destroyed.");
    g.statistics.klingonsDestroyed += 1;
    g.klingonsInQuadrant -= 1;
    g.klingonsRemaining -= 1;
    if (g.klingonsRemaining <= 0) endVictory(g);
    for (int slot = 1; slot <= 3; ++slot) {
        if (g.klingons[slot].row == row && g.klingons[slot].col == col) {
            g.klingons[slot].energy = 0;
            break;
        }
    }
    rewriteQuadrantCode(g);
    setCell(g, row, col, glyph::empty);
}

void destroyStar(Game& g, float row, float col) {
    g.io.twoBeepCue();
    g.io.printLine("Star destroyed.");
    g.statistics.starsDestroyed += 1;
    g.starsInQuadrant -= 1;
    rewriteQuadrantCode(g);
    setCell(g, row, col, glyph::empty);
}

void hitDeathPlanet(Game& g, float row, float col, ImpactSource source) {
    Console& io = g.io;
    if (source >= ImpactSource::PhotonTorpedo) {
        g.deathPlanetHits += 1;
        io.twoBeepCue();
        io.printLine("Torpedo blasts Death Planet.");
        if (io.nextFraction() <= 0.5f) {
            io.printLine("Death Planet Nitron Ray damages ship.");
            io.twoBeepCue();
        }
        // With h hits so far the planet goes with probability h/7.
        if (7.0f * io.nextFraction() > g.deathPlanetHits) return;
    }
    alert(g, "Death Planet destroyed.");
    g.deathPlanetPresent = 0;
    g.statistics.deathPlanetsDestroyed += 1;
    g.deathPlanetHits = 0;
    setCell(g, row, col, glyph::empty);
}

void destroyStarbase(Game& g, float row, float col, ImpactSource source) {
    Console& io = g.io;
    io.highlightColours();
    io.twoBeepCue();
    io.printLine("Star Base destroyed.");
    g.statistics.starbasesDestroyed += 1;
    io.normalColours();
    g.starbasesInQuadrant -= 1;
    if (source >= ImpactSource::PhotonTorpedo) {
        alert(g, "Blast severely damages Enterprise!");
        g.energy = std::floor(0.1f * g.energy);
        g.shields = std::floor(0.1f * g.shields);
        if (g.starbasesInQuadrant != 0) {
            io.highlightColours();
            io.twoBeepCue();
            io.printLine("Remaining Base sends signal");
            io.printLine("DISABLINGNES!");
            io.normalColours();
            g.damage[device::warpEngines] -= 5.0f * io.nextFraction() + 0.1f;
        }
    }
    rewriteQuadrantCode(g);
    setCell(g, row, col, glyph::empty);
}

// Keeps a torpedo's course inside the table, after its spread.
float clampCourse(float course) {
    if (course < 1) course = 1;
    if (course > 8.899999f) course = 8.899999f;
    return course;
}

float dropSmallComponent(float step) { return std::fabs(step) < 0.1f ? 0.0f : step; }

// One torpedo's flight; returns after it has left, hit or been stopped.
void flyTorpedo(Game& g, float course) {
    Console& io = g.io;
    course = course + 0.1f * io.nextFraction() - 0.1f * io.nextFraction();
    course = clampCourse(course);
    const float dx = dropSmallComponent(courseRowStep(g, course));
    const float dy = dropSmallComponent(courseColStep(g, course));
    io.randomTone();
    float x = g.sectorRow;
    float y = g.sectorCol;
    g.torpedoes -= 1;
    io.printLine("Torpedo track:");
    io.normalColours();
    for (;;) {
        x += dx;
        y += dy;
        if (x < 1 || x >= 9 || y < 1 || y >= 9) {
            io.printLine("Torpedo missed.");
            io.normalColours();
            return;
        }
        io.printFormatted("     ##.## , ##.##  ", {x, y});
        io.endLine();
        if (g.romulanPresent != 0 && std::floor(x + 0.5f) == g.romulanRow &&
            std::floor(y + 0.5f) == g.romulanCol) {
            alert(g, "Invisible Romulan destroyed!");
            g.romulanRow = 0;
            g.romulanCol = 0;
            g.romulanPresent = 0;
            g.statistics.romulansDestroyed += 1;
            return;
        }
        g.impactSource = ImpactSource::PhotonTorpedo;
        if (resolveImpact(g, x, y, ImpactSource::PhotonTorpedo)) return;
    }
}

}  // namespace

bool resolveImpact(Game& g, float x, float y, ImpactSource source) {
    const float row = std::clamp(std::floor(x + 0.5f), 1.0f, 8.0f);
    const float col = std::clamp(std::floor(y + 0.5f), 1.0f, 8.0f);
    if (cellHolds(g, row, col, glyph::empty)) return false;
    const std::string found = g.sectorMap(toIndex(row), toIndex(col));
    if (found == glyph::cruiser)
        destroyCruiser(g, row, col);
    else if (found == glyph::klingon)
        destroyKlingonAt(g, row, col);
    else if (found == glyph::star)
        destroyStar(g, row, col);
    else if (found == glyph::deathPlanet)
        hitDeathPlanet(g, row, col, source);
    else if (found == glyph::starbase)
        destroyStarbase(g, row, col, source);
    return true;
}

void fireTorpedoes(Game& g) {
    Console& io = g.io;
    showDirections(g);
    if (deviceOut(g, device::photonTubes)) {
        alert(g, "Photon tubes not operational!");
        return;
    }
    if (g.torpedoes <= 0) {
        io.twoBeepCue();
        io.printLine("All photon torpedoes expended");
        return;
    }
    float course = io.numericInput("Torpedo course:");
    float count;
    if (io.nextFraction() <= 0.1f) {
        alert(g, "***Torpedo Misfires***!!!");
        course = 8.0f * io.nextFraction() + 1.0f;
        count = 1;
    } else {
        do {
            count = io.numericInput("Number of Torpedoes:");
        } while (g.torpedoes < count);
    }
    for (float t = 1; t <= count; ++t) {
        if (course == 0) return;  // cancelled: nothing launched, no reply fire
        flyTorpedo(g, course);
    }
    klingonsFire(g);
}

}  // namespace quirdal
