// What the instructions and the list of oddities tell a player, played through the real
// program from a script: the energy rule, how a move steps, which answers the questions
// take, and the oddities that are the game's own. Every figure follows from the rules (2000
// units of energy and 1000 in the shields at the start, 5 units a sector, warp 1 is 8
// sectors, single precision).

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

// Each pattern matches a line of the transcript, in this order, each after the one before.
void expectInOrder(const std::string& transcript, const std::vector<std::string>& patterns) {
    const std::vector<std::string> lines = linesOf(transcript);
    std::size_t at = 0;
    for (const std::string& pattern : patterns) {
        const std::regex re(pattern);
        while (at < lines.size() && !std::regex_search(lines[at], re))
            ++at;
        ASSERT_LT(at, lines.size()) << "no line matching \"" << pattern << "\" in order in\n"
                                    << transcript;
        ++at;
    }
}

// The first status panel's row `label` (Sector, Quadrant, Energy ...) gives its numbers.
std::vector<float> panelNumbers(const std::string& transcript, const std::string& label,
                                std::size_t panel = 0) {
    std::vector<float> numbers;
    std::size_t seen = 0;
    for (const std::string& line : linesOf(transcript)) {
        const std::size_t at = line.find("║  " + label);
        if (at == std::string::npos || seen++ != panel) continue;
        std::istringstream in(std::regex_replace(line.substr(at), std::regex("[^-0-9.]+"), " "));
        for (float x; in >> x;)
            numbers.push_back(x);
    }
    return numbers;
}

// One script from the title to the end, Beginner, no instructions; the ship starts where
// the first galaxy puts it.
std::string play(const std::string& commands) {
    const PlainRun run = runPlain("kn\nb\n" + commands);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

struct EnergyCase {
    const char* name;
    const char* commands;
    std::vector<std::string> inOrder;
};

TEST(InstructionsClaims, TheEnergyRule) {
    const EnergyCase cases[] = {
        {"energy below 1 at a scan is dead in space, whatever the shields hold",
         "X\n3000\nS\nno\n",
         {"^Ship= 0 ,shields= 3000 $", "Energy       0 $", "Shields      3000 $",
          "^The Enterprise is dead in Space\\.$"}},
        {"firing all the energy the phasers offer leaves the ship dead at the next scan",
         // Warp 1 east is 8 sectors, 40 units: the next quadrant holds a Klingon.
         "M\n1\n1\nP\n1960\nS\nno\n",
         {"^Energy available  1960 $", "Energy       0 $", "^The Enterprise is dead in Space\\.$"}},
        {"shields below 0 after Klingon fire destroy the ship, whatever its energy",
         "M\n1\n1\nX\n1\nP\n1\nno\n",
         {"^Ship= 2959 ,shields= 1 $", " unit hit on Enterprise from Klingon at ",
          "^     \\(-[0-9]+  shield strength left\\)$", "^The Enterprise has been destroyed\\.$"}},
        {"a move is charged even when it leaves too little",
         // Four sectors west: 20 units from the 10 left.
         "X\n2990\nM\n5\n.5\nno\n",
         {"^Ship= 10 ,shields= 2990 $", "Energy      -10 $", "Shields      2990 $",
          "^The Enterprise is dead in Space\\.$"}},
    };
    for (const EnergyCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectInOrder(play(c.commands), c.inOrder);
    }
    // Shields below 0 end it at once: the ship is not left to die in space.
    EXPECT_EQ(play(cases[2].commands).find("dead in Space"), std::string::npos);
}

TEST(InstructionsClaims, InsideAQuadrantAMoveStepsWholeSectorsWhileATorpedoFollowsTheFraction) {
    // Course 2.5 points up and half right; two steps of it move the ship straight up.
    const std::string moved = play("M\n2.5\n.25\nE\n");
    const std::vector<float> start = panelNumbers(moved, "Sector");
    const std::vector<float> end = panelNumbers(moved, "Sector", 1);
    ASSERT_EQ(start.size(), 2u) << moved;
    ASSERT_EQ(end.size(), 2u) << moved;
    EXPECT_EQ(end[0], start[0] - 2);
    EXPECT_EQ(end[1], start[1]);
    EXPECT_EQ(panelNumbers(moved, "Star date", 1), panelNumbers(moved, "Star date"))
        << "below warp 1 inside the quadrant no time passes";

    const std::string fired = play("T\n2.5\n1\nE\n");
    ASSERT_EQ(fired.find("Misfires"), std::string::npos) << "the torpedo flies its own course";
    const std::vector<std::string> lines = linesOf(fired);
    std::vector<std::pair<float, float>> track;
    const std::regex point("^ +([0-9.]+) , +([0-9.]+)  $");
    for (auto it = std::find(lines.begin(), lines.end(), "Torpedo track:"); it != lines.end();
         ++it) {
        std::smatch m;
        if (std::regex_match(*it, m, point)) track.emplace_back(std::stof(m[1]), std::stof(m[2]));
    }
    ASSERT_GE(track.size(), 2u) << fired;
    for (std::size_t i = 1; i < track.size(); ++i) {
        EXPECT_FLOAT_EQ(track[i].first, track[i - 1].first - 1) << "a row up each step";
        // Half a column each step, give or take the spread of a tenth of a course.
        EXPECT_NEAR(track[i].second - track[i - 1].second, 0.5, 0.1 + 1e-4);
    }
}

TEST(InstructionsClaims, WhichAnswersTheQuestionsTake) {
    // A capital Y declines the instructions, a whole word is a Beginner, a y does not
    // answer a yes/no question.
    const PlainRun run = runPlain("kY\naverage\nX\n3000\nS\ny\nYes\nkn\nb\nE\n");
    EXPECT_EQ(run.status, 0);
    expectInOrder(
        run.out,
        {"^Do you want the game instructions displayed \\(y/n\\) \\? Y$",
         "^Skill\\? \\(B/A/E\\) \\? average$", "^You are a new Starship Commander$",
         "^Another voyage\\? \\(yes/no\\) \\? y$", "^Another voyage\\? \\(yes/no\\) \\? Yes$",
         "These are the Voyages", "^Command\\? E$"});
    EXPECT_EQ(run.out.find("Push a key to continue the game"), std::string::npos);

    // Any other command shows the list; one the game cannot take is asked again instead.
    const std::string answers = play("help\nM,1\n\"s\"\nE\n");
    expectInOrder(answers, {"^Command\\? help$", "^I=Idle in Space {10}$", "^E=End This Game",
                            "^Command\\? M,1$", "^Recommencer depuis le d", "^Command\\? \"s\"$",
                            "╗  Score  "});
    EXPECT_EQ(occurrences(answers, "I=Idle in Space"), 1u);
}

TEST(InstructionsClaims, HIsTheHyperspaceJumpFor400To500Units) {
    const std::string jumped = play("H\nE\n");
    ASSERT_EQ(jumped.find("Mystery Death Planet"), std::string::npos) << "nothing else drains";
    expectInOrder(jumped, {"^Command\\? H$", "^Attempting Hyperspace jump!$",
                           "^Enterprise drops into Hyperspace$"});
    const std::vector<float> energy = panelNumbers(jumped, "Energy", 1);
    ASSERT_EQ(energy.size(), 1u) << jumped;
    EXPECT_GE(energy[0], 2000 - 500);
    EXPECT_LE(energy[0], 2000 - 400);
    EXPECT_EQ(panelNumbers(jumped, "Star date", 1), panelNumbers(jumped, "Star date"));
    EXPECT_EQ(panelNumbers(jumped, "Quadrant", 1)[1], panelNumbers(jumped, "Quadrant")[1])
        << "the same quadrant column";
}

TEST(NotBugs, TheListedOdditiesAreWhatTheGameDoes) {
    struct Case {
        const char* name;
        const char* commands;
        std::vector<std::string> inOrder;
        const char* never;
    };
    const Case cases[] = {
        {"torpedo course 0 still asks the number, then fires nothing",
         "T\n0\n1\nE\n",
         {"^Torpedo course:\\? 0$", "^Number of Torpedoes:\\? 1$", "^Command\\? E$"},
         "Torpedo track"},
        // Held at 8.899999: a tenth of a row down and a column right each step.
        {"course 10 flies the course-9 path",
         "T\n10\n1\nE\n",
         {"^Torpedo track:$", "^      5\\.10 ,  7\\.00  $", "^      5\\.20 ,  8\\.00  $"},
         "Misfires"},
        {"course -1 flies course 1",
         "T\n-1\n1\nE\n",
         {"^Torpedo track:$", "^      5\\.00 ,  7\\.00  $", "^      5\\.00 ,  8\\.00  $"},
         "Misfires"},
        {"X 0 changes nothing",
         "X\n0\nE\n",
         {"^Units to shields:\\? 0$", "^Command\\? E$"},
         "Ship="},
        // From (0, 0) to (20, -5): 5 + (15 + 20) / 20, and a tenth of the square root of 425.
        {"the calculator takes positions outside the galaxy",
         "C\n3\n0,0\n20,-5\nE\n",
         {"^Direction= 6\\.75 $", "^Distance= 2\\.061553 $"},
         "crashed"},
        // 2101.1 in single precision is 2101.10009765625.
        {"the mission's time in single precision",
         "I\n1.1\nX\n3000\nS\nno\n",
         {"^Actual time of mission  1\\.100098  stardates$"},
         nullptr},
    };
    // The cases start from the ship's first sector: (5, 6) in the first Beginner galaxy.
    ASSERT_EQ(panelNumbers(play("E\n"), "Sector"), (std::vector<float>{5, 6}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string transcript = play(c.commands);
        expectInOrder(transcript, c.inOrder);
        if (c.never != nullptr) {
            EXPECT_EQ(transcript.find(c.never), std::string::npos);
        }
    }
    EXPECT_EQ(play("S\nE\n"), play("S\nE\n")) << "the same keys, the same galaxy";
}

}  // namespace
}  // namespace quirdal::testing
