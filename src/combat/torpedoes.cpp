/*
 * Launches the torpedoes one at a time: the player gives a course and a count, and each torpedo
 * then flies step by step from the ship's sector until it leaves the quadrant, meets the Romulan
 * or reaches an occupied sector. Every torpedo gets its own random spread around the same course.
 * When all have flown, the Klingons fire back.
 */
#include "combat/torpedoes.h"

#include <cmath>

#include "combat/enemy_fire.h"
#include "combat/impact.h"

namespace quirdal {

namespace {

// Keeps a torpedo's course inside the table, after its spread.
float clampCourse(float course) {
    if (course < 1) course = 1;
    if (course > 8.899999f) course = 8.899999f;
    return course;
}

// One torpedo's flight; returns after it has left, hit or been stopped.
void flyTorpedo(Game& g, float course) {
    Console& io = g.io;
    // Two separate draws, in this order: the first is added, the second taken away.
    const float r1 = io.nextFraction();
    const float r2 = io.nextFraction();
    // The spread stays within 0.1 either way: draws of 0.8 and 0.3 turn course 3 into 3.05.
    course = course + 0.1f * r1 - 0.1f * r2;
    course = clampCourse(course);
    const float dx = dropSmallStep(courseRowStep(g, course));
    const float dy = dropSmallStep(courseColStep(g, course));
    io.randomTone();
    float x = g.sectorRow;
    float y = g.sectorCol;
    g.torpedoes -= 1;
    io.printLine("Torpedo track:");
    io.normalColours();
    for (;;) {
        x += dx;
        y += dy;
        // A point up to 9 is still inside: 8.7 flies on and counts as sector 8 in resolveImpact.
        if (x < 1 || x >= 9 || y < 1 || y >= 9) {
            io.printLine("Torpedo missed.");
            io.normalColours();
            return;
        }
        io.printFormatted("     ##.## , ##.##  ", {x, y});
        io.endLine();
        // The Romulan is tested apart from the map and before it, so a torpedo that meets it stops
        // without touching what the cell holds.
        if (g.romulanPresent != 0 && std::floor(x + 0.5f) == g.romulanRow &&
            std::floor(y + 0.5f) == g.romulanCol) {
            io.alert("Invisible Romulan destroyed!");
            g.romulanRow = 0;
            g.romulanCol = 0;
            g.romulanPresent = 0;
            g.statistics.romulansDestroyed += 1;
            return;
        }
        if (resolveImpact(g, x, y, ImpactSource::PhotonTorpedo)) return;
    }
}

}  // namespace

void fireTorpedoes(Game& g) {
    Console& io = g.io;
    if (deviceOut(g, device::photonTubes)) {
        io.alert("Photon tubes not operational!");
        return;
    }
    if (g.torpedoes <= 0) {
        io.twoBeepCue();
        io.printLine("All photon torpedoes expended");
        return;
    }
    float course = io.numericInput(QuestionKind::TorpedoCourse, "Torpedo course:");
    float count;
    if (io.nextFraction() <= 0.1f) {
        io.alert("***Torpedo Misfires***!!!");
        // Replaces whatever was typed, even 0, with a course from 1 to 9; clampCourse later trims
        // the top end.
        course = 8.0f * io.nextFraction() + 1.0f;
        count = 1;
    } else {
        do {
            count = io.numericInput(QuestionKind::TorpedoCount, "Number of Torpedoes:");
        } while (g.torpedoes < count);
    }
    // A count of 2.5 flies two torpedoes; zero or less flies none, yet the Klingons still fire.
    for (float t = 1; t <= count; ++t) {
        if (course == 0) return;  // cancelled: nothing launched, no reply fire
        flyTorpedo(g, course);
    }
    klingonsFire(g);
}

}  // namespace quirdal
