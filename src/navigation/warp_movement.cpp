#include "navigation/warp_movement.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "combat/enemy_fire.h"
#include "endgame/mission_end.h"
#include "entities/death_planet.h"
#include "entities/invisible_romulan.h"
#include "navigation/directions.h"
#include "systems/damage.h"

namespace quirdal {

namespace {

struct MoveOrder {
    float course;
    float warp;
};

// Asks for course and warp factor until both are acceptable; course 0 cancels.
std::optional<MoveOrder> askMoveOrder(Game& g) {
    Console& io = g.io;
    for (;;) {
        showDirections(g);
        const float course = io.numericInput(QuestionKind::Course, "Course (1-9):");
        if (course == 0) return std::nullopt;
        if (course < 1 || course > 9) continue;
        const float warp = io.numericInput(QuestionKind::WarpFactor, "Warp Factor (0-9):");
        // The prompt says 0-9; 8 has always been the highest factor accepted.
        if (warp < 0 || warp > 8) continue;
        if (deviceOut(g, device::warpEngines) && warp > 0.2f) {
            io.highlightColours();
            io.twoBeepCue();
            io.printLine("Warp engines are damaged.");
            io.printLine("Maximum impulse speed is warp .1");
            continue;
        }
        return MoveOrder{course, warp};
    }
}

// The storm reuses the fraction drawn last, whatever drew it.
void spaceStorm(Game& g, MoveOrder& order) {
    const float q = g.io.lastFraction();
    if (q > 0.1f) return;
    g.io.twoBeepCue();
    g.io.printLine("Space Storm sends Enterprise off course!");
    g.io.normalColours();
    order.course = (8.9f + order.course) / 2.0f;
    order.warp = 8.0f * q;
}

void lowEnergyAdvice(Game& g) {
    Console& io = g.io;
    if (!(g.energy <= 500 && g.shields >= 500)) return;
    io.highlightColours();
    io.twoBeepCue();
    io.printText("You have ");
    io.printNumber(g.energy);
    io.printLine(" units of energy.");
    io.printLine("Suggest you get some from your");
    io.printText("shields which have ");
    io.printNumber(g.shields);
    io.printLine(" units");
    io.normalColours();
}

enum class StepResult { Arrived, LeftQuadrant };

// Walks the ship n steps through the map; a blocked sector stops it one step short.
StepResult stepThroughQuadrant(Game& g, float steps, float dr, float dc) {
    Console& io = g.io;
    for (float i = 0; i < steps; ++i) {
        const float previousRow = g.sectorRow;
        const float previousCol = g.sectorCol;
        g.sectorRow = std::floor(g.sectorRow + dr);
        g.sectorCol = std::floor(g.sectorCol + dc);
        if (g.sectorRow < 1 || g.sectorRow > 8 || g.sectorCol < 1 || g.sectorCol > 8)
            return StepResult::LeftQuadrant;
        if (cellHolds(g, g.sectorRow, g.sectorCol, glyph::empty)) continue;
        io.highlightColours();
        io.twoBeepCue();
        io.printLine("Warp engines shut down at sector ");
        io.printNumberPair(g.sectorRow, g.sectorCol);
        io.printLine(" due to bad navigation.");
        io.normalColours();
        const float cost = std::floor(100.0f * io.nextFraction() + 5.0f);
        io.printText("Stop uses ");
        io.printNumber(cost);
        io.printLine(" energy units.");
        g.energy -= cost;
        if (g.energy < 0) endDestroyed(g, LeadingLine::With);
        g.sectorRow = previousRow;
        g.sectorCol = previousCol;
        break;
    }
    return StepResult::Arrived;
}

void testTimeLimit(Game& g) {
    if (g.stardate > g.startStardate + g.missionLength) endTimeOut(g);
}

Continuation arriveInQuadrant(Game& g, float steps, float warp) {
    setCell(g, g.sectorRow, g.sectorCol, glyph::enterprise);
    g.energy -= 5.0f * steps;
    deathPlanetDrain(g);
    if (warp >= 1) {
        g.stardate += warp;
        g.deathPlanetChance += 0.01f;
    }
    testTimeLimit(g);
    if (g.romulanPresent != 0) romulanTurn(g);
    return Continuation::CommandCycle;
}

void negativeEnergyBarrier(Game& g) {
    Console& io = g.io;
    if (g.quadrantRow >= 1 && g.quadrantRow <= 8 && g.quadrantCol >= 1 && g.quadrantCol <= 8)
        return;
    io.printLine("You have tried to cross the");
    io.printLine("Negative Energy Barrier.");
    io.printLine("Emergency stop requires 100");
    io.printLine("units of energy.");
    io.twoBeepCue();
    g.energy -= 100;
    g.quadrantRow = std::clamp(g.quadrantRow, 1.0f, 8.0f);
    g.quadrantCol = std::clamp(g.quadrantCol, 1.0f, 8.0f);
}

Continuation changeQuadrant(Game& g, float startRow, float startCol, float steps, float dr,
                            float dc, float warp) {
    // The landing point comes from the whole requested distance, not the floored steps.
    const auto x = static_cast<float>(8.0 * static_cast<double>(g.quadrantRow) + startRow +
                                      static_cast<double>(steps) * dr);
    const auto y = static_cast<float>(8.0 * static_cast<double>(g.quadrantCol) + startCol +
                                      static_cast<double>(steps) * dc);
    g.quadrantRow = std::floor(x / 8.0f);
    g.quadrantCol = std::floor(y / 8.0f);
    g.sectorRow = std::floor(x - 8.0f * g.quadrantRow);
    g.sectorCol = std::floor(y - 8.0f * g.quadrantCol);
    if (g.sectorRow == 0) {
        g.quadrantRow -= 1;
        g.sectorRow = 8;
    }
    if (g.sectorCol == 0) {
        g.quadrantCol -= 1;
        g.sectorCol = 8;
    }
    g.stardate += warp;
    g.deathPlanetChance += 0.01f;
    negativeEnergyBarrier(g);
    g.energy -= 5.0f * steps;
    testTimeLimit(g);
    // The Romulan's turn still concerns the quadrant just left.
    if (g.romulanPresent != 0) romulanTurn(g);
    return Continuation::EnterQuadrant;
}

}  // namespace

Continuation moveShip(Game& g) {
    std::optional<MoveOrder> order = askMoveOrder(g);
    if (!order) return Continuation::CommandPrompt;
    spaceStorm(g, *order);
    if (g.klingonsInQuadrant > 0) {
        klingonsFire(g);
        if (g.shields < 0) endDestroyed(g, LeadingLine::With);
    } else {
        lowEnergyAdvice(g);
    }
    repairAfterMove(g);
    damageControlEvent(g);
    const float steps = std::floor(8.0f * order->warp);
    setCell(g, g.sectorRow, g.sectorCol, glyph::empty);
    const float startRow = g.sectorRow;
    const float startCol = g.sectorCol;
    const float dr = courseRowStep(g, order->course);
    const float dc = courseColStep(g, order->course);
    if (stepThroughQuadrant(g, steps, dr, dc) == StepResult::LeftQuadrant)
        return changeQuadrant(g, startRow, startCol, steps, dr, dc, order->warp);
    return arriveInQuadrant(g, steps, order->warp);
}

}  // namespace quirdal
