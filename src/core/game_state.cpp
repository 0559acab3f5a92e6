/*
 * Holds the rules that the mission's record is read and changed by: packing a quadrant's counts
 * into one number, placing things on the sector map, counting kills, turning courses into steps
 * and scoring. The quadrant counts are the working figures, and rewriteQuadrantCode copies them
 * into the galaxy, so it has to follow a change to them.
 */
#include "core/game_state.h"

#include <algorithm>
#include <cmath>

namespace quirdal {

namespace {
// Clamping comes before the conversion, so 0.4 reaches toIndex as 1 and 8.7 as 8, and the grid,
// which checks no bounds, is not indexed outside itself.
int clampedIndex(float value) {
    return toIndex(std::clamp(value, 1.0f, 8.0f));
}

// Devices 1 to 6 and 7 to 8 are 12-character slices of two packed texts.
constexpr std::string_view deviceNamesFirst =
    "Warp EnginesS.R. SensorsL.R. SensorsPhaser CntrlPhoton TubesDamage Cntrl";
constexpr std::string_view deviceNamesSecond = "Shield CntrlComputer    ";
}  // namespace

float encodeQuadrant(float klingons, float starbases, float stars) {
    return 100.0f * klingons + 10.0f * starbases + stars;
}

QuadrantContents decodeQuadrant(float code) {
    // Each digit is found by taking away the larger ones: 315 gives 3 Klingons, then 15 / 10 gives
    // 1 starbase, and 5 stars are left. This needs fewer than ten starbases and ten stars, or they
    // carry into the next digit.
    const float whole = std::floor(code);
    const float klingons = std::floor(whole / 100.0f);
    const float starbases = std::floor((whole - 100.0f * klingons) / 10.0f);
    const float stars = whole - 100.0f * klingons - 10.0f * starbases;
    return {klingons, starbases, stars};
}

float skillChosenBy(std::string_view answer) {
    const std::string letter = toUpper(answer);
    if (letter == "A") return skill::average;
    if (letter == "E") return skill::expert;
    return skill::beginner;
}

std::string_view skillName(float level) {
    if (level == skill::expert) return "Expert";
    if (level == skill::average) return "Average";
    return "Beginner";
}

void setCell(GameState& g, float row, float col, Glyph glyph) {
    g.sectorMap(clampedIndex(row), clampedIndex(col)) = std::string(glyph);
}

bool cellHolds(const GameState& g, float row, float col, Glyph glyph) {
    return g.sectorMap(clampedIndex(row), clampedIndex(col)) == glyph;
}

void clearMap(GameState& g) {
    // A new map holds empty strings, which do not equal the three blanks of glyph::empty, so
    // findEmptySector finds nothing until this has run.
    g.sectorMap.fill(std::string(glyph::empty));
}

Sector findEmptySector(Game& g) {
    // The row is drawn before the column, and a taken sector costs two more draws, so changing
    // this order or count changes the rest of the run. The map must have an empty sector for the
    // loop to end.
    for (;;) {
        const float row = drawOneToEight(g.io);
        const float col = drawOneToEight(g.io);
        if (cellHolds(g, row, col, glyph::empty)) return {row, col};
    }
}

void rewriteQuadrantCode(GameState& g) {
    // Both loaded coordinates are 0 until a quadrant is set, and there is no galaxy entry to write
    // then.
    if (g.loadedQuadrantRow < 1 || g.loadedQuadrantRow > 8 || g.loadedQuadrantCol < 1 ||
        g.loadedQuadrantCol > 8)
        return;
    g.galaxy(g.loadedQuadrantRow, g.loadedQuadrantCol) =
        encodeQuadrant(g.klingonsInQuadrant, g.starbasesInQuadrant, g.starsInQuadrant);
}

void removeKlingon(Game& g, float row, float col, void (*noneLeft)(Game&)) {
    g.statistics.klingonsDestroyed += 1;
    // The counts go down before noneLeft is called, so its figures include this kill, and before
    // the code is rewritten, so that 315 becomes 215.
    g.klingonsInQuadrant -= 1;
    g.klingonsRemaining -= 1;
    if (noneLeft && g.klingonsRemaining <= 0) noneLeft(g);
    setCell(g, row, col, glyph::empty);
    rewriteQuadrantCode(g);
}

float distanceToShip(const GameState& g, int slot) {
    const KlingonSlot& k = g.klingons[slot];
    const float dr = k.row - g.sectorRow;
    const float dc = k.col - g.sectorCol;
    return std::sqrt(dr * dr + dc * dc);
}

float distanceToCruiser(const GameState& g, int slot) {
    const KlingonSlot& k = g.klingons[slot];
    const float dr = k.row - g.cruiserRow;
    const float dc = k.col - g.cruiserCol;
    return std::sqrt(dr * dr + dc * dc);
}

void fillCourseTable(GameState& g) {
    // Entry 0 is only filler, as courses start at 1. Course 9 repeats course 1, which lets courses
    // between 8 and 9 blend back round to it.
    g.courses = {
        {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}}};
}

namespace {
template <typename Step>
float interpolate(const GameState& g, float course, Step step) {
    // A course between two whole ones blends their steps: 2.5 takes the column steps 1 and 0 of
    // courses 2 and 3 and gives 1 + (0 - 1) * 0.5 = 0.5. From 9 up both ends are entry 9, so the
    // step stays that of course 9.
    const float k = std::floor(course);
    const float f = course - k;
    const int index = std::clamp(toIndex(k), 1, 9);
    const float base = step(g.courses[index]);
    if (f == 0.0f) return base;
    return base + (step(g.courses[std::min(index + 1, 9)]) - base) * f;
}
}  // namespace

float courseRowStep(const GameState& g, float course) {
    return interpolate(g, course, [](const CourseVector& v) { return v.rowStep; });
}

float courseColStep(const GameState& g, float course) {
    return interpolate(g, course, [](const CourseVector& v) { return v.colStep; });
}

float dropSmallStep(float step) {
    return std::fabs(step) < 0.1f ? 0.0f : step;
}

float drawOneToEight(Console& io) {
    return std::floor(8.0f * io.nextFraction()) + 1.0f;
}

float score(const GameState& g) {
    // The total can fall below zero: five Klingons and one starbase destroyed give 50 - 100 = -50.
    const MissionStatistics& s = g.statistics;
    return 10.0f * s.klingonsDestroyed + 50.0f * s.deathPlanetsDestroyed +
           30.0f * s.romulansDestroyed - s.starsDestroyed - 20.0f * s.cruisersDestroyed -
           100.0f * s.starbasesDestroyed;
}

bool deviceOut(const GameState& g, int device) {
    return g.damage[device] < 0.0f;
}

std::string_view deviceName(int device) {
    if (device <= 6) return deviceNamesFirst.substr(12 * (device - 1), 12);
    return deviceNamesSecond.substr(12 * (device - 7), 12);
}

}  // namespace quirdal
