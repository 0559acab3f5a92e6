#include "systems/library_computer.h"

#include <cmath>
#include <limits>

#include "console/input_rules.h"

namespace quirdal {

namespace {

constexpr float largest = std::numeric_limits<float>::max();

// The calculator's arithmetic is held at the largest single-precision value with its
// sign, so no infinity (or the NaN that would follow it) is ever printed.
float held(float value) {
    if (std::isnan(value)) return largest;
    if (value > largest) return largest;
    if (value < -largest) return -largest;
    return value;
}
float sub(float a, float b) {
    return held(a - b);
}
float add(float a, float b) {
    return held(a + b);
}
float mul(float a, float b) {
    return held(a * b);
}
float div(float a, float b) {
    return held(a / b);
}

float crashChance(const Game& g) {
    return g.energy + g.shields < 600.0f ? 0.5f : 0.1f;
}

// The function number; 0 or a value outside 1..5 means the function list.
int askFunction(Game& g) {
    Console& io = g.io;
    for (;;) {
        const std::string answer = io.textInput(QuestionKind::ComputerFunction, "Computer command");
        const std::optional<float> value = leadingNumberValue(answer);
        const int function = value ? toIndex(*value) : 0;
        if (function >= 1 && function <= 5) return function;
        io.printLine("Functions available from computer:");
        io.printLine("1-Cumulative Galactic Record");
        io.printLine("2-Photon torpedo targetting data");
        io.printLine("3-Range/direction calculator");
        io.printLine("4-Romulan finder");
        io.printLine("5-Time left");
    }
}

void galacticRecord(Game& g) {
    Console& io = g.io;
    io.printText("Computer Record of Galaxy for ");
    io.printNumberPair(g.quadrantRow, g.quadrantCol);
    io.endLine();
    io.printLine("      1   2   3   4   5   6   7   8");
    io.printLine("  \xC9" + std::string(33, '\xCD') + "\xBB");
    for (int row = 1; row <= 8; ++row) {
        std::vector<FormatItem> items{static_cast<float>(row)};
        for (int col = 1; col <= 8; ++col)
            items.emplace_back(g.galacticRecord(row, col));
        io.printFormatted("# \xBA ### ### ### ### ### ### ### ### \xBA", items);
        io.endLine();
    }
    io.printLine("  \xC8" + std::string(33, '\xCD') + "\xBC");
    io.normalColours();
}

void targetingData(Game& g) {
    g.io.endLine();
    g.io.printLine("Photon torpedo targetting data");
    for (int slot = 1; slot <= 3; ++slot) {
        const KlingonSlot& k = g.klingons[slot];
        if (k.energy > 0.0f) courseDirection(g, g.sectorRow, g.sectorCol, k.row, k.col);
    }
}

void calculator(Game& g) {
    const auto [startRow, startCol] =
        g.io.numberPairInput(QuestionKind::CalculatorStart, "Input starting coordinates: ");
    const auto [targetRow, targetCol] =
        g.io.numberPairInput(QuestionKind::CalculatorTarget, "Target sector coordinates : ");
    courseDirection(g, startRow, startCol, targetRow, targetCol);
}

void romulanFinder(Game& g) {
    Console& io = g.io;
    if (g.romulanPresent == 0.0f) {
        io.printLine("No Romulan in this quadrant.");
        return;
    }
    const float r1 = io.nextFraction(), r2 = io.nextFraction();
    const float row = g.romulanRow + std::floor(2.0f * r1) - std::floor(2.0f * r2);
    const float r3 = io.nextFraction(), r4 = io.nextFraction();
    const float col = g.romulanCol + std::floor(2.0f * r3) - std::floor(2.0f * r4);
    io.printText("The Romulan is near ");
    io.printNumberPair(row, col);
    io.endLine();
}

void timeLeft(Game& g) {
    g.io.tabTo(5);
    g.io.printText("Time left ");
    g.io.printNumber(std::floor(g.startStardate + g.missionLength - g.stardate));
    g.io.printLine(" stardates");
}

float directionValue(float dr, float dc) {
    const float a = std::fabs(dr);
    const float c = std::fabs(dc);
    // Never both 0 here, and no branch divides by a 0 length.
    if (dc >= 0 && dr >= 0)
        return a > c ? add(1.0f, div(add(sub(a, c), a), a)) : add(1.0f, div(a, c));
    if (dc >= 0) return a < c ? add(7.0f, div(add(sub(c, a), c), c)) : add(7.0f, div(c, a));
    if (dr > 0) return a < c ? add(3.0f, div(add(sub(c, a), c), c)) : add(3.0f, div(c, a));
    return a > c ? add(5.0f, div(add(sub(a, c), a), a)) : add(5.0f, div(a, c));
}

}  // namespace

void courseDirection(Game& g, float startRow, float startCol, float targetRow, float targetCol) {
    Console& io = g.io;
    const float dc = sub(targetCol, startCol);
    const float dr = sub(startRow, targetRow);
    if (!(dc == 0.0f && dr == 0.0f)) {
        io.printText("Direction=");
        io.printNumber(directionValue(dr, dc));
        io.endLine();
    }
    io.printText("Distance=");
    io.printNumber(mul(0.1f, held(std::sqrt(add(mul(dc, dc), mul(dr, dr))))));
    io.endLine();
}

void libraryComputer(Game& g) {
    Console& io = g.io;
    const float chance = crashChance(g);
    if (deviceOut(g, device::computer)) {
        io.printLine("Computer being worked on by IBM Customer Engineer.");
        return;
    }
    if (io.nextFraction() <= chance) {
        io.alert("Computer has crashed, IPL will take 0.5 stardates.");
        g.damage[device::computer] = -0.5f;
        return;
    }
    switch (askFunction(g)) {
        case 1:
            galacticRecord(g);
            break;
        case 2:
            targetingData(g);
            break;
        case 3:
            calculator(g);
            break;
        case 4:
            romulanFinder(g);
            break;
        case 5:
            timeLeft(g);
            break;
    }
}

}  // namespace quirdal
