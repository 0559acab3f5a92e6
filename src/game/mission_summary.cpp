/*
 * Closes a mission: reports its outcome, prints the summary and asks whether to play again. The
 * reported outcome and the printed summary take their rating and score from the same functions, so
 * they agree as long as the game's state does not change between them.
 */
#include "game/mission_summary.h"

namespace quirdal {

namespace {

// Klingons destroyed per stardate: 20 at the start, 5 left and 10 stardates gone give 1.5. If no
// time has passed it counts as one stardate, which avoids dividing by zero.
float efficiencyRating(const Game& g) {
    float elapsed = g.stardate - g.startStardate;
    if (elapsed <= 0) elapsed = 1;
    return (g.klingonsAtStart - g.klingonsRemaining) / elapsed;
}

}  // namespace

// The outcome is reported first, for every ending. An abandoned mission then gets neither summary
// nor question; the result is true only if another voyage is wanted.
bool closeMission(Game& g, MissionEnding ending) {
    g.reportOutcome(missionOutcome(g, ending));
    if (ending == MissionEnding::Abandoned) return false;
    missionSummary(g);
    return anotherVoyage(g);
}

MissionOutcome missionOutcome(const Game& g, MissionEnding ending) {
    MissionOutcome outcome;
    outcome.ending = ending;
    outcome.skill = g.skill;
    outcome.klingonsDestroyed = g.klingonsAtStart - g.klingonsRemaining;
    // The plain difference, which can be 0 even though the rating then divides by 1.
    outcome.stardatesUsed = g.stardate - g.startStardate;
    outcome.rating = efficiencyRating(g);
    outcome.score = score(g);
    return outcome;
}

void missionSummary(Game& g) {
    Console& io = g.io;
    io.printLine("Your efficiency rating is");
    io.printNumber(efficiencyRating(g));
    io.printLine(" Klingons/stardate.");
    io.printText("Actual time of mission ");
    io.printNumber(g.stardate - g.startStardate);
    io.printLine(" stardates");
    io.printText("Score =");
    io.printNumber(score(g));
    io.endLine();
    io.normalColours();
}

// Asks until the whole word is given, in either case; "y" alone asks again.
bool anotherVoyage(Game& g) {
    for (;;) {
        const std::string answer =
            toUpper(g.io.textInput(QuestionKind::AnotherVoyage, "Another voyage? (yes/no) "));
        if (answer == "YES") return true;
        if (answer == "NO") return false;
    }
}

void goodbye(Game& g) {
    Console& io = g.io;
    io.printLine("***Goodbye Captain***");
    io.beep();
    io.printNumber(freeMemoryFigure());
    io.endLine();
    io.flush();
}

// A fixed number rather than a measurement, so each goodbye prints the same figure.
float freeMemoryFigure() {
    return 62844;
}

}  // namespace quirdal
