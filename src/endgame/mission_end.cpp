/*
 * Brings a mission to its end: announces how it ended, reports the outcome to the observer if
 * there is one, prints the summary and asks about another voyage. The ending functions do not
 * return to their callers; they leave by throwing, NewVoyage to start again or ProgramExit from
 * goodbye. Abandoning goes to goodbye without an announcement or a summary.
 */
#include "endgame/mission_end.h"

#include "combat/enemy_fire.h"

namespace quirdal {

namespace {

void announceTimeOut(Game& g) {
    Console& io = g.io;
    io.endLine();
    io.printText("IT IS STARDATE ");
    io.printNumber(g.stardate);
    io.endLine();
    io.printLine("TIME HAS RUN OUT.");
    io.printLine("THE FEDERATION WILL BE DESTROYED.");
}

void announceDestruction(Game& g, LeadingLine leading) {
    Console& io = g.io;
    if (leading == LeadingLine::With) io.endLine();
    io.highlightColours();
    io.beep();
    io.endLine();
    io.printLine("The Enterprise has been destroyed.");
    io.beep();
    io.normalColours();
}

float efficiencyRating(const Game& g) {
    float elapsed = g.stardate - g.startStardate;
    // A mission that ends on its starting stardate would divide by zero, so it counts as one
    // stardate: four kills then rate 4.
    if (elapsed <= 0) elapsed = 1;
    return (g.klingonsAtStart - g.klingonsRemaining) / elapsed;
}

[[noreturn]] void endMission(Game& g, MissionEnding ending) {
    // The report has to come first, because missionSummary leaves only by an exception.
    g.reportOutcome(missionOutcome(g, ending));
    missionSummary(g);
}

}  // namespace

void endDeadInSpace(Game& g) {
    g.io.printLine("The Enterprise is dead in Space.");
    for (int i = 0; i < 5; ++i)
        g.io.twoBeepCue();
    // The Klingons fire before the ending is chosen, since the text depends on the energy and
    // shields left after their volley. With none in the quadrant the ship is announced destroyed
    // at once.
    if (g.klingonsInQuadrant > 0) {
        klingonsFire(g);
        if (g.energy < 0 || g.shields < 0) {
            announceDestruction(g, LeadingLine::With);
        } else {
            // Surviving the last volley without energy is reported as the time running out.
            announceTimeOut(g);
        }
    } else {
        announceDestruction(g, LeadingLine::Without);
    }
    endMission(g, MissionEnding::DeadInSpace);
}

void endTimeOut(Game& g) {
    announceTimeOut(g);
    endMission(g, MissionEnding::TimeOut);
}

void endDestroyed(Game& g, LeadingLine leading) {
    announceDestruction(g, leading);
    endMission(g, MissionEnding::Destroyed);
}

void endVictory(Game& g) {
    g.io.printLine("All Klingons have been destroyed.");
    g.io.printLine("You have saved the Federation!");
    endMission(g, MissionEnding::Victory);
}

void abandonMission(Game& g) {
    g.reportOutcome(missionOutcome(g, MissionEnding::Abandoned));
    goodbye(g);
}

MissionOutcome missionOutcome(const Game& g, MissionEnding ending) {
    MissionOutcome outcome;
    outcome.ending = ending;
    outcome.skill = g.skill;
    outcome.klingonsDestroyed = g.klingonsAtStart - g.klingonsRemaining;
    // This is the plain difference and may be 0, while the rating beside it then divides by 1.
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
    // Only the whole words count, in either case: "yes" is taken, but "y" or an empty answer
    // brings the question again.
    for (;;) {
        const std::string answer =
            toUpper(io.textInput(QuestionKind::AnotherVoyage, "Another voyage? (yes/no) "));
        if (answer == "YES") throw NewVoyage{};
        if (answer == "NO") goodbye(g);
    }
}

void goodbye(Game& g) {
    Console& io = g.io;
    io.printLine("***Goodbye Captain***");
    io.beep();
    io.printNumber(freeMemoryFigure());
    io.endLine();
    // The farewell is flushed before the throw, as nothing after it in this function runs.
    io.flush();
    throw ProgramExit{0};
}

float freeMemoryFigure() {
    return 62844;
}

}  // namespace quirdal
