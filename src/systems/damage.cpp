#include "systems/damage.h"

#include <cmath>

namespace quirdal {

void printDeviceName(Game& g, int device) {
    g.io.printText(deviceName(device));
    g.io.printText("  ");
}

void repairAfterMove(Game& g) {
    for (int device = 1; device <= 8; ++device) {
        float& value = g.damage[device];
        if (value < 0) {
            value += 1.0f;
            if (value > 0) value = 0;
        }
    }
}

void damageControlEvent(Game& g) {
    Console& io = g.io;
    if (io.nextFraction() > 0.2f) return;
    const int device = toIndex(drawOneToEight(io));
    float& value = g.damage[device];
    // Once a star has been destroyed every event is an improvement.
    if (g.statistics.starsDestroyed >= 0.5f) {
        value += 5.0f * io.nextFraction() + 1.0f;
        if (value > 0) value = 0;
        io.printText("Damage Control Report:");
        printDeviceName(g, device);
        io.endLine();
        io.printLine("condition improved.");
        io.twoBeepCue();
        return;
    }
    value -= 0.5f * io.nextFraction() + 0.1f;
    if (value > 0) value = 0;
    io.printLine("Damage Control Report:");
    io.normalColours();
    printDeviceName(g, device);
    io.printLine(" damaged");
    io.endLine();
}

void repairWhileIdle(Game& g, float period) {
    for (int device = 1; device <= 8; ++device)
        if (g.damage[device] < 0) g.damage[device] += period;
}

void damageControlReport(Game& g) {
    Console& io = g.io;
    if (deviceOut(g, device::damageControl)) {
        io.twoBeepCue();
        io.printLine("DAMAGE CONTROL REPORT NOT AVAILABLE.");
        return;
    }
    io.endLine();
    io.printLine("Device       Repair Time");
    io.printLine("------       -----------");
    for (int device = 1; device <= 8; ++device) {
        if (!deviceOut(g, device)) continue;
        printDeviceName(g, device);
        io.printFormatted("  ##.##     & ", {-g.damage[device], std::string("  stardates ")});
        io.endLine();
    }
    io.endLine();
}

}  // namespace quirdal
