// A replay played as a player plays a recording: paused, stepped, faster and slower, from
// command to command, with a status line beside the game; and the line that closes every
// replay, saying how the voyage stands.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "e2e/program_runner.h"
#include "support/file_bytes.h"

namespace quirdal::testing {
namespace {

namespace fs = std::filesystem;

// Nine answers, seven of them commands, the mission given up at the end.
const std::string script = "kn\na\nS\nL\nD\nS\nL\nS\nE\n";

std::string recorded(const fs::path& journal, const std::string& input) {
    const PlainRun played = runPlain(input, {{"--record", journal.string()}, ""});
    EXPECT_EQ(played.status, 0) << played.err;
    return fileBytes(journal);
}

// The status line's "answer N/9", as a number; 0 when the row shows none.
int answerShown(const VtScreen& s, int row) {
    static const std::regex answer("answer ([0-9]+)/9");
    std::smatch m;
    const std::string text = s.line(row);
    return std::regex_search(text, m, answer) ? std::stoi(m[1]) : 0;
}

int commandShown(const VtScreen& s, int row) {
    static const std::regex command("command ([0-9]+)");
    std::smatch m;
    const std::string text = s.line(row);
    return std::regex_search(text, m, command) ? std::stoi(m[1]) : 0;
}

// In a window with a row below the game, the status line stays on it and follows the
// replay; space pauses there, '.' plays one answer and pauses again, ']' goes to the next
// command, '+' doubles the speed, and q stops with status 0 and leaves the row clear.
TEST(ReplayPlayer, TheKeysOfAPlayerWithAStatusLineBelowTheGame) {
    const fs::path dir = privateDirectory();
    const fs::path journal = dir / "v.journal";
    recorded(journal, script);
    PtyProgram p(30, 80, std::nullopt, "xterm", ProgramSetup{{"--replay", journal.string()}, ""});
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return answerShown(s, 25) >= 3; }))
        << p.screen().line(25);
    p.send(" ");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return s.line(25).rfind("paused: ", 0) == 0; }));
    const int paused = answerShown(p.screen(), 25);
    const int command = commandShown(p.screen(), 25);
    const std::string screen = p.screen().text(24);
    p.pump(Seconds(1.5));
    EXPECT_EQ(answerShown(p.screen(), 25), paused) << "a pause holds";
    EXPECT_EQ(p.screen().text(24), screen);

    p.send(".");
    ASSERT_TRUE(p.waitFor([&](const VtScreen& s) {
        return s.line(25).rfind("paused: ", 0) == 0 && answerShown(s, 25) == paused + 1;
    })) << p.screen().line(25);
    p.pump(Seconds(1));
    EXPECT_EQ(answerShown(p.screen(), 25), paused + 1) << "a step plays one answer";

    // Every answer after the first two is a command: the next command is the next answer.
    p.send("]");
    ASSERT_TRUE(p.waitFor([&](const VtScreen& s) {
        return s.line(25).rfind("paused: ", 0) == 0 && commandShown(s, 25) == command + 2;
    })) << p.screen().line(25);
    p.send("+");
    ASSERT_TRUE(
        p.waitFor([](const VtScreen& s) { return s.line(25).find(", 2x") != std::string::npos; }));
    p.send("q");
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_EQ(p.screen().line(25).find("answer "), std::string::npos) << p.screen().line(25);
}

// In a window of the game's 24 rows the status line comes only with a pause, over the
// bottom row, which is the game's again once the replay goes on.
TEST(ReplayPlayer, AWindowWithoutARowToSpareShowsTheStatusOnlyWhilePaused) {
    const fs::path dir = privateDirectory();
    const fs::path journal = dir / "v.journal";
    recorded(journal, script);
    PtyProgram p(24, 80, std::nullopt, "xterm", ProgramSetup{{"--replay", journal.string()}, ""});
    ASSERT_TRUE(p.waitForRow("Command?"));
    EXPECT_EQ(p.screen().findRow("answer "), 0);
    p.send(" ");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return s.line(24).rfind("paused: ", 0) == 0; }));
    p.send(" ");
    // The bottom row is the game's again at once, before the replay's next change.
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return s.line(24).rfind("paused: ", 0) != 0; }));
    EXPECT_EQ(p.screen().findRow("paused: "), 0);
    p.send("q");
    EXPECT_EQ(p.waitExit(), 0);
}

// How a journal stands, said once a replay is over: one line on standard error, piped or
// in a terminal.
TEST(ReplayPlayer, AReplayEndsSayingHowTheVoyageStands) {
    const fs::path dir = privateDirectory();
    const std::string whole = recorded(dir / "whole.journal", script);
    // The outcome's ending and score, as the journal keeps them.
    std::smatch outcome;
    ASSERT_TRUE(std::regex_search(whole, outcome,
                                  std::regex("\noutcome ([a-z-]+) .* score ([0-9.]+) check")));
    recorded(dir / "title.journal", "");
    recorded(dir / "left.journal", "kn\na\nS\n");
    // Cut after the scan's answer: interrupted, and then held as a game holds its journal.
    const std::string cut =
        whole.substr(0, whole.find("\ncommand ", whole.find("\ncommand ") + 1) + 1);
    std::ofstream(dir / "cut.journal", std::ios::binary) << cut;
    std::ofstream(dir / "held.journal", std::ios::binary) << cut;
    const int held = open((dir / "held.journal").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const std::string d = dir.string();
    const struct {
        const char* journal;
        std::string line;
    } cases[] = {
        {"whole.journal", "quirdal: ended: " + outcome[1].str() + ", score " + outcome[2].str()},
        {"title.journal", "quirdal: ended at the title"},
        {"left.journal", "quirdal: ended: left during a mission"},
        {"cut.journal",
         "quirdal: interrupted \u2014 resume with: quirdal --resume " + d + "/cut.journal"},
        {"held.journal",
         "quirdal: still being played \u2014 watch with: quirdal --watch " + d + "/held.journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.journal);
        const PlainRun replayed = runPlain("", {{"--replay", d + "/" + c.journal}, ""});
        EXPECT_EQ(replayed.status, 0);
        EXPECT_EQ(replayed.err, c.line + "\n");
    }
    close(held);

    // In a terminal, the line comes after the terminal is given back: below the game.
    PtyProgram p(24, 80, std::nullopt, "xterm",
                 ProgramSetup{{"--replay", d + "/whole.journal"}, ""});
    p.send("x");
    EXPECT_EQ(p.waitExit(), 0);
    // The game's screen moves up a row as it is left (24 rows leave none below it), and the
    // line after it.
    EXPECT_EQ(p.screen().line(23), cases[0].line);
    EXPECT_EQ(p.screen().line(24), "");
}

}  // namespace
}  // namespace quirdal::testing
