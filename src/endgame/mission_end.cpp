#include "endgame/mission_end.h"

#include "combat/enemy_fire.h"

namespace quirdal {

void endDeadInSpace(Game& g) {
    g.io.printLine("The Enterprise is dead in Space.");
    for (int i = 0; i < 5; ++i)
        g.io.twoBeepCue();
    if (g.klingonsInQuadrant > 0) {
        klingonsFire(g);
        if (g.energy < 0 || g.shields < 0) endDestroyed(g, LeadingLine::With);
        // Surviving the last volley without energy is reported as the time running out.
        endTimeOut(g);
    }
    endDestroyed(g, LeadingLine::Without);
}

void endTimeOut(Game& g) {
    Console& io = g.io;
    io.endLine();
    io.printText("IT IS STARDATE ");
    io.printNumber(g.stardate);
    io.endLine();
    io.printLine("TIME HAS RUN OUT.");
    io.printLine("THE FEDERATION WILL BE DESTROYED.");
    missionSummary(g);
}

void endDestroyed(Game& g, LeadingLine leading) {
    Console& io = g.io;
    if (leading == LeadingLine::With) io.endLine();
    io.highlightColours();
    io.beep();
    io.endLine();
    io.printLine("The Enterprise has been destroyed.");
    io.beep();
    io.normalColours();
    missionSummary(g);
}

void endVictory(Game& g) {
    g.io.printLine("All Klingons have been destroyed.");
    g.io.printLine("You have saved the Federation!");
    missionSummary(g);
}

void missionSummary(Game& g) {
    Console& io = g.io;
    float elapsed = g.stardate - g.startStardate;
    if (elapsed <= 0) elapsed = 1;
    const float rating = (g.klingonsAtStart - g.klingonsRemaining) / elapsed;
    io.printLine("Your efficiency rating is");
    io.printNumber(rating);
    io.printLine(" Klingons/stardate.");
    io.printText("Actual time of mission ");
    io.printNumber(g.stardate - g.startStardate);
    io.printLine(" stardates");
    io.printText("Score =");
    io.printNumber(score(g));
    io.endLine();
    io.normalColours();
    for (;;) {
        const std::string answer = toUpper(io.textInput("Another voyage? (yes/no) "));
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
    io.flush();
    throw ProgramExit{0};
}

float freeMemoryFigure() {
    return 62844;
}

}  // namespace quirdal
