/*
 * Builds known game states for tests and picks transcripts apart. A fresh mission comes first,
 * since it clears the map and the galaxy; objects are then placed one by one, each updating the
 * stored facts that must agree with the map. The text helpers work on plain strings and touch no
 * game state.
 */
#include "support/game_fixture.h"

#include <sstream>

namespace quirdal::testing {

// Not every field is set here, so a state already played on must first be assigned a default
// GameState, as freshMission() does.
void startFreshMission(GameState& g) {
    g.skill = 1;
    g.startStardate = 2500;
    g.stardate = 2500;
    g.missionLength = 40;
    g.energy = 2000;
    g.energyReference = 2800;
    g.shields = 1000;
    g.torpedoes = 10;
    g.quadrantRow = g.quadrantCol = 4;
    g.loadedQuadrantRow = g.loadedQuadrantCol = 4;
    g.deathPlanetChance = 0.05f;
    g.condition = "GREEN";
    fillCourseTable(g);
    clearMap(g);
    g.galaxy.fill(0);
    g.klingonsRemaining = 0;
    g.klingonsAtStart = 0;
    placeShip(g, 4, 4);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The slot must be free and the cell empty: reusing a slot raises the counts again while only one
// Klingon stays live.
void placeKlingon(GameState& g, int slot, float row, float col, float energy) {
    g.klingons[slot] = {row, col, energy};
    setCell(g, row, col, glyph::klingon);
    g.klingonsInQuadrant += 1;
    g.klingonsRemaining += 1;
    g.klingonsAtStart += 1;
    // Comes after the counts, so that the galaxy entry agrees with them.
    rewriteQuadrantCode(g);
}

// Glyphs not named below only reach the map. For a cruiser the caller must also set its flag and
// position.
void placeObject(GameState& g, float row, float col, Glyph what) {
    setCell(g, row, col, what);
    if (what == glyph::starbase) g.starbasesInQuadrant += 1;
    if (what == glyph::star) g.starsInQuadrant += 1;
    if (what == glyph::deathPlanet) g.deathPlanetPresent = 1;
    rewriteQuadrantCode(g);
}

void placeShip(GameState& g, float row, float col) {
    // Searches the whole map instead of trusting the stored sector, so a ship glyph left elsewhere
    // goes too and exactly one remains.
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            if (g.sectorMap(r, c) == glyph::enterprise)
                g.sectorMap(r, c) = std::string(glyph::empty);
    g.sectorRow = row;
    g.sectorCol = col;
    setCell(g, row, col, glyph::enterprise);
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // Stepping on by one character finds overlaps: "aa" stands twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::size_t expectInOrder(const std::string& transcript, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = transcript.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing, in order: \"" << part << "\"\n"
                                            << transcript;
        // EXPECT_NE does not stop the test, so the search ends here by hand, returning the end of
        // the last part found.
        if (found == std::string::npos) return at;
        // Resuming behind the match means a part listed twice must appear twice.
        at = found + part.size();
    }
    return at;
}

}  // namespace quirdal::testing
