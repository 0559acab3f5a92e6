#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/voyage_observer.h"

namespace quirdal {

// An 8 x 8 grid addressed by (row, column), each 1..8.
template <typename T>
class Grid8 {
  public:
    T& operator()(int row, int col) { return cells_[row - 1][col - 1]; }
    const T& operator()(int row, int col) const { return cells_[row - 1][col - 1]; }
    void fill(const T& value) {
        for (auto& line : cells_)
            line.fill(value);
    }

  private:
    std::array<std::array<T, 8>, 8> cells_{};
};

// A sector's picture: exactly three characters.
using Glyph = std::string_view;
namespace glyph {
inline constexpr Glyph empty = "   ";
inline constexpr Glyph enterprise = "<E>";
inline constexpr Glyph klingon = "+++";
inline constexpr Glyph starbase = ">B<";
inline constexpr Glyph star = " * ";
inline constexpr Glyph deathPlanet = " D ";
inline constexpr Glyph cruiser = "<F>";
}  // namespace glyph

// QuadrantCode: 100 x Klingons + 10 x starbases + stars.
struct QuadrantContents {
    float klingons = 0;
    float starbases = 0;
    float stars = 0;
};
float encodeQuadrant(float klingons, float starbases, float stars);
QuadrantContents decodeQuadrant(float code);

struct KlingonSlot {
    float row = 0;
    float col = 0;
    float energy = 0;
};

struct CourseVector {
    float rowStep = 0;
    float colStep = 0;
};

struct MissionStatistics {
    float starsDestroyed = 0;
    float klingonsDestroyed = 0;
    float cruisersDestroyed = 0;
    float deathPlanetsDestroyed = 0;
    float romulansDestroyed = 0;
    float starbasesDestroyed = 0;
};

enum class ImpactSource { DoomsdayMachine = 0, Romulan = 1, PhotonTorpedo = 2 };

inline constexpr std::array<std::string_view, 9> regionNames = {
    "", "Alpha", "Beta", "Gamma", "Delta", "Tau", "Zeta", "Eta", "Theta"};

// The skill levels as GameState::skill holds them; the mission's rules use the numbers.
namespace skill {
inline constexpr float beginner = 1, average = 3, expert = 9;
}
// The skill an answer to the skill question chooses, in either case: A Average, E Expert,
// every other answer Beginner (a whole word such as "average" too).
float skillChosenBy(std::string_view answer);
// Beginner, Average or Expert; a skill neither Average's nor Expert's is a Beginner's.
std::string_view skillName(float level);

// The one record of a mission. Every number is single precision, counters and flags
// included (flags hold 0 or 1), as the game has always computed them.
struct GameState {
    float skill = 0;
    float stardate = 0;
    float startStardate = 0;
    float missionLength = 0;
    float energy = 0;
    float energyReference = 0;
    float shields = 0;
    float torpedoes = 0;
    float quadrantRow = 0, quadrantCol = 0;
    float sectorRow = 0, sectorCol = 0;
    float klingonsRemaining = 0;
    float klingonsAtStart = 0;
    float starbaseTotal = 0;
    float klingonsInQuadrant = 0;
    float starbasesInQuadrant = 0;
    float starsInQuadrant = 0;
    std::string condition;
    float deathPlanetChance = 0;
    float deathPlanetPresent = 0;
    float deathPlanetHits = 0;
    float romulanPresent = 0;
    float romulanRow = 0, romulanCol = 0;
    float cruiserPresent = 0;
    float cruiserRow = 0, cruiserCol = 0;
    float cruiserShields = 0;
    MissionStatistics statistics;

    // The quadrant whose SectorMap is loaded, as it was entered. Galaxy entries are
    // rewritten through it: after the ship has left a quadrant (and before the next is
    // entered) the map and the quadrant counts still describe the one left behind.
    int loadedQuadrantRow = 0, loadedQuadrantCol = 0;

    Grid8<float> galaxy;
    Grid8<float> galacticRecord;
    Grid8<std::string> sectorMap;
    std::array<KlingonSlot, 4> klingons{};   // slots 1..3
    std::array<CourseVector, 10> courses{};  // courses 1..9
    std::array<float, 9> damage{};           // devices 1..8
};

// The game: its state, the console it talks through, and whatever follows the voyage.
struct Game : GameState {
    explicit Game(Console& console, VoyageObserver* watching = nullptr)
        : io(console), observer(watching) {}
    Console& io;
    VoyageObserver* observer;  // nullptr: nothing follows this voyage
    void reportOutcome(const MissionOutcome& outcome) {
        if (observer) observer->missionEnded(outcome);
    }
    // Told before anything of a command prompt is shown: a voyage kept there goes on from it.
    void reachCommandPrompt() {
        if (observer) observer->atCommandPrompt();
    }
    // Where "B:" finds the instructions file; "A:" is the working directory.
    std::string dataDirectory;
};

// SectorMap: coordinates are clamped into 1..8 first.
void setCell(GameState& g, float row, float col, Glyph glyph);
bool cellHolds(const GameState& g, float row, float col, Glyph glyph);
void clearMap(GameState& g);
struct Sector {
    float row;
    float col;
};
Sector findEmptySector(Game& g);

// The Galaxy entry of the loaded quadrant, from the quadrant counts.
void rewriteQuadrantCode(GameState& g);
// A Klingon of the loaded quadrant destroyed, whatever hit it: the kill counted and one
// fewer in the quadrant and in the galaxy, then its sector emptied and the galaxy entry
// rewritten. `noneLeft`, when given, is called in between once the galaxy has none left; it
// ends the mission, so the map and the galaxy still hold that Klingon. Its slot is the
// caller's.
void removeKlingon(Game& g, float row, float col, void (*noneLeft)(Game&) = nullptr);

// Klingon distances, slot 1..3.
float distanceToShip(const GameState& g, int slot);
float distanceToCruiser(const GameState& g, int slot);

void fillCourseTable(GameState& g);
float courseRowStep(const GameState& g, float course);
float courseColStep(const GameState& g, float course);
// A step of a moving object (torpedo, Doomsday Machine) below 0.1 in size counts as none.
float dropSmallStep(float step);

// A random whole number 1..8, floor(8r) + 1 with one fresh draw.
float drawOneToEight(Console& io);

float score(const GameState& g);

// Devices 1..8: out of action while the value is below 0.
namespace device {
inline constexpr int warpEngines = 1, shortRangeSensors = 2, longRangeSensors = 3,
                     phaserControl = 4, photonTubes = 5, damageControl = 6, shieldControl = 7,
                     computer = 8;
}
bool deviceOut(const GameState& g, int device);
std::string_view deviceName(int device);

}  // namespace quirdal
