#include "endgame/mission_end.h"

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

}  // namespace

void endMission(MissionEnding ending) {
    throw MissionEnded{ending};
}

void announceDeadInSpace(Game& g) {
    g.io.printLine("The Enterprise is dead in Space.");
    for (int i = 0; i < 5; ++i)
        g.io.twoBeepCue();
}

void endDeadInSpace(Game& g, LastVolley volley) {
    if (volley == LastVolley::None) {
        announceDestruction(g, LeadingLine::Without);
    } else if (g.energy < 0 || g.shields < 0) {
        announceDestruction(g, LeadingLine::With);
    } else {
        // Surviving the last volley without energy is reported as the time running out.
        announceTimeOut(g);
    }
    endMission(MissionEnding::DeadInSpace);
}

void endTimeOut(Game& g) {
    announceTimeOut(g);
    endMission(MissionEnding::TimeOut);
}

void endDestroyed(Game& g, LeadingLine leading) {
    announceDestruction(g, leading);
    endMission(MissionEnding::Destroyed);
}

void endVictory(Game& g) {
    g.io.printLine("All Klingons have been destroyed.");
    g.io.printLine("You have saved the Federation!");
    endMission(MissionEnding::Victory);
}

}  // namespace quirdal
