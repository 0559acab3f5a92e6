/*
 * Runs voyages one after another and sets up the state each one begins with. Both entry points
 * lead to the same loop, which sets up a game unless one is under way, hands it to the command
 * loop, and closes it once an ending arrives as an exception. In the set-up, later steps read what
 * earlier ones left in Game: the skill shapes the Klingon odds, the zeroed totals are summed while
 * the galaxy is filled, and the briefing reads those sums.
 */
#include "game/new_game.h"

#include <cmath>
#include <optional>

#include "endgame/mission_end.h"
#include "game/command_loop.h"
#include "game/instructions.h"
#include "game/mission_summary.h"

namespace quirdal {

namespace {

// One mission, from where its command loop goes on until a rule ends it.
MissionEnding playMission(Game& g, Continuation from) {
    // EndOfInput is not caught here, so it passes on to playVoyages and skips closeMission, which
    // would ask another question.
    try {
        runCommandLoop(g, from);
    } catch (const MissionEnded& ended) {
        return ended.ending;
    }
}

// Voyage after voyage until goodbye or end of input; the first goes on from `underWay` when a
// mission is under way there, every other begins with a new game.
int playVoyages(Game& g, std::optional<Continuation> underWay) {
    try {
        // Each mission's end has unwound to here before it is summed up, so the next voyage
        // starts from the top with nothing of the last one beneath it.
        bool another = true;
        while (another) {
            if (!underWay) newGame(g);
            const MissionEnding ending =
                playMission(g, underWay.value_or(Continuation::EnterQuadrant));
            // Emptied after the first mission, so that the next voyage gets a new game instead of
            // entering the loop at the old point.
            underWay.reset();
            another = closeMission(g, ending);
        }
    } catch (const EndOfInput&) {
        // The input ended at a question or at the key wait: goodbye at once.
    }
    goodbye(g);
    g.io.flush();
    return 0;
}

}  // namespace

int runProgram(Game& g) {
    g.io.clearScreen();
    g.io.hideKeyLine();
    return playVoyages(g, std::nullopt);
}

int runProgramFrom(Game& g, Continuation at) {
    return playVoyages(g, at);
}

void newGame(Game& g) {
    titleScreen(g);
    keyWait(g);
    offerInstructions(g);
    chooseSkill(g);
    setMissionValues(g);
    generateGalaxy(g);
    briefing(g);
}

void titleScreen(Game& g) {
    Console& io = g.io;
    io.clearScreen();
    io.setCursor(10, 25);
    io.printLine("These are the Voyages of the");
    io.setCursor(std::nullopt, 25);
    io.printLine("   Starship  Enterprise     ");
    io.beepCue(20);
    io.normalColours();
    io.endLine();
    io.endLine();
    g.statistics = MissionStatistics{};
    clearMap(g);
    io.setCursor(20, 25);
    io.printLine("Push a key to start");
}

void keyWait(Game& g) {
    Console& io = g.io;
    for (;;) {
        // The key is polled before the fractions are drawn, so the pass that sees it still draws
        // two, the first dropped and the second shown. The number of passes thus decides how far
        // the sequence has moved on before the mission is drawn from it.
        const bool pressed = io.keyWaiting(QuestionKind::TitleKey);
        io.nextFraction();
        io.setCursor(20, 50);
        io.printFormatted("##.##", {io.nextFraction()});
        io.endLine();
        if (pressed) return;
    }
}

void chooseSkill(Game& g) {
    Console& io = g.io;
    io.clearScreen();
    io.setCursor(10, std::nullopt);
    io.printLine("Enter your skill level-");
    io.printLine("Beginner,Average,Expert");
    const std::string answer = toUpper(io.textInput(QuestionKind::Skill, "Skill? (B/A/E) "));
    g.skill = skillChosenBy(answer);
    io.endLine();
    if (g.skill == skill::beginner) {
        io.printLine("You are a new Starship Commander");
    } else if (g.skill == skill::average) {
        io.printLine("You are a Seasoned Starship Commander");
    } else {
        io.highlightColours();
        io.printLine("You are on a Suicide Mission in Space!");
        io.twoBeepCue();
        io.twoBeepCue();
    }
    io.normalColours();
}

void setMissionValues(Game& g) {
    Console& io = g.io;
    // Fractions from 0 up to but not including 1 give 2000 to 3900 in hundreds: 0.5 makes
    // floor(30), so 3000.
    g.startStardate = 100.0f * std::floor(20.0f * io.nextFraction() + 20.0f);
    g.stardate = g.startStardate;
    // 30 to 89 stardates for the same range; 0.5 gives 30 + 30 = 60.
    g.missionLength = std::floor(60.0f * io.nextFraction()) + 30.0f;
    g.energyReference = 2800;
    g.energy = 2000;
    g.torpedoes = 10;
    g.shields = 1000;
    g.romulanPresent = 0;
    g.deathPlanetChance = 0.05f;
    g.quadrantRow = drawOneToEight(io);
    g.quadrantCol = drawOneToEight(io);
    g.sectorRow = drawOneToEight(io);
    g.sectorCol = drawOneToEight(io);
    fillCourseTable(g);
    g.damage.fill(0.0f);
    // generateGalaxy only adds to these two totals, so without the zeros a second voyage would
    // carry over the last one's counts.
    g.starbaseTotal = 0;
    g.klingonsRemaining = 0;
}

namespace {
// A Klingon threshold: the single-precision constants, combined without further rounding.
double klingonThreshold(float base, float skill) {
    // A skill figure of 1 leaves the base as it is, and each step above takes off 0.05: 0.8
    // becomes about 0.75 at 2. All three thresholds move together, so the added chance goes to
    // quadrants with three Klingons.
    return static_cast<double>(base) -
           static_cast<double>(0.05f) * (static_cast<double>(skill) - 1.0);
}

float drawKlingons(Game& g) {
    const double r1 = g.io.nextFraction();
    // One fraction decides, tested from the highest threshold down because 0.99 passes all three.
    // At a skill figure of 1, 0.96 gives two Klingons and 0.9 gives one.
    if (r1 > klingonThreshold(0.9799999f, g.skill)) return 3;
    if (r1 > klingonThreshold(0.95f, g.skill)) return 2;
    if (r1 > klingonThreshold(0.8f, g.skill)) return 1;
    return 0;
}

float drawStarbases(Game& g) {
    if (g.io.nextFraction() <= 0.8f) return 0;
    if (g.io.nextFraction() <= 0.3f) return std::floor(3.0f * g.io.nextFraction()) + 1.0f;
    return 1;
}
}  // namespace

void generateGalaxy(Game& g) {
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            const float klingons = drawKlingons(g);
            g.klingonsRemaining += klingons;
            const float starbases = drawStarbases(g);
            g.starbaseTotal += starbases;
            const float stars = drawOneToEight(g.io);
            g.galaxy(row, col) = encodeQuadrant(klingons, starbases, stars);
            // Holds the starbases alone, in the tens place: two are stored as 20, with no trace of
            // Klingons or stars.
            g.galacticRecord(row, col) = 10.0f * starbases;
        }
    }
    g.klingonsAtStart = g.klingonsRemaining;
}

void briefing(Game& g) {
    Console& io = g.io;
    io.endLine();
    io.endLine();
    io.endLine();
    io.twoBeepCue();
    io.printLine("Captain...");
    io.printText("You must destroy ");
    io.printNumber(g.klingonsRemaining);
    io.printLine(" Klingons ");
    io.printText("in ");
    io.printNumber(g.missionLength);
    io.printText(" Stardates with ");
    io.printNumber(g.starbaseTotal);
    io.printLine(" Starbases.");
}

}  // namespace quirdal
