/*
 * Drives a mission as a chain of continuations: each step returns which step comes next, and
 * runCommandLoop() carries it out. Entering a quadrant leads to a command cycle, the cycle runs
 * the turn's events and leads to the prompt, and the prompt reads a command and dispatches it.
 * Commands thus never call the loop themselves, and the game can also be started straight at a
 * prompt.
 */
#include "game/command_loop.h"

#include <array>
#include <string_view>

#include "combat/phasers.h"
#include "combat/shield_control.h"
#include "combat/torpedoes.h"
#include "endgame/mission_end.h"
#include "game/quadrant_entry.h"
#include "game/turn_events.h"
#include "navigation/directions.h"
#include "navigation/hyperspace.h"
#include "navigation/idle.h"
#include "navigation/warp_movement.h"
#include "systems/damage.h"
#include "systems/library_computer.h"
#include "systems/long_range_scan.h"

namespace quirdal {

namespace {

constexpr std::array<std::string_view, 11> commandList = {
    "I=Idle in Space          ", "M=Move Enterprise        ", "H=Hyperspace Jump        ",
    "S=Short Range Scan       ", "L=Long Range Scan        ", "P=Fire Phasors           ",
    "T=Fire Photon Torpedoes  ", "X=Shield Control         ", "D=Damage Control Report  ",
    "C=Call Computer          ", "E=End This Game          "};

// For commands that take no say in what follows: the prompt comes next, without another round of
// turn events.
Continuation then(void (*command)(Game&), Game& g) {
    command(g);
    return Continuation::CommandPrompt;
}

// Moving and jumping choose their own continuation. An empty line, a longer word or an unknown
// letter shows the list and returns to the prompt.
Continuation dispatch(Game& g, const std::string& command) {
    if (command.size() != 1) {
        printCommandList(g);
        return Continuation::CommandPrompt;
    }
    switch (command[0]) {
        case 'M':
            return moveShip(g);
        case 'S':
            // Does no scan here: the cycle runs the turn's events again, and the status display
            // comes with them.
            return Continuation::CommandCycle;
        case 'L':
            return then(longRangeScan, g);
        case 'P':
            return then(firePhasers, g);
        case 'T':
            showDirections(g);
            return then(fireTorpedoes, g);
        case 'X':
            return then(shieldControl, g);
        case 'D':
            return then(damageControlReport, g);
        case 'C':
            return then(libraryComputer, g);
        case 'E':
            endMission(MissionEnding::Abandoned);
        case 'I':
            return then(idleInSpace, g);
        case 'H':
            return hyperspaceJump(g);
        default:
            printCommandList(g);
            return Continuation::CommandPrompt;
    }
}

}  // namespace

void runCommandLoop(Game& g, Continuation next) {
    for (;;) {
        switch (next) {
            case Continuation::EnterQuadrant:
                enterQuadrant(g);
                next = Continuation::CommandCycle;
                break;
            case Continuation::CommandCycle:
                next = commandCycle(g);
                break;
            case Continuation::CommandPrompt:
                // Comes before the prompt's cue and its destruction test, so a game taken up from
                // this point goes through both just as the first one did.
                g.reachCommandPrompt();
                next = commandPrompt(g);
                break;
        }
    }
}

Continuation commandCycle(Game& g) {
    turnEvents(g);
    return Continuation::CommandPrompt;
}

Continuation commandPrompt(Game& g) {
    g.io.twoBeepCue();
    // Tested at each prompt, so it also catches losses from commands that skip the cycle. Exactly
    // zero still survives.
    if (g.shields < 0 || g.energy < 0) endDestroyed(g, LeadingLine::Without);
    g.io.endLine();
    // Upper-cased first, so "m" and "M" are the same command.
    const std::string command = toUpper(g.io.textInput(QuestionKind::Command, "Command"));
    return dispatch(g, command);
}

void printCommandList(Game& g) {
    for (std::string_view line : commandList)
        g.io.printLine(line);
    g.io.normalColours();
}

}  // namespace quirdal
