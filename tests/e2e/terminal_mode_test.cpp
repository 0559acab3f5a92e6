// The real program on a pseudo-terminal: the game screen, the line editor, and the
// terminal given back however the program ends.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <regex>
#include <set>
#include <string>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

const std::string topBorder = "  ╔══1═══2═══3═══4═══5═══6═══7═══8══╗  Score       ";
const std::string bottomBorder = "  ╚══1═══2═══3═══4═══5═══6═══7═══8══╝";
const std::string instructionsQuestion = "Do you want the game instructions displayed (y/n) ? ";
const std::string skillPrompt = "Skill? (B/A/E) ? ";

// The colours of ordinary text: grey (37) on black (40).
constexpr int grey = 37;
constexpr int black = 40;

bool titleShown(const VtScreen& s) {
    return s.text(20, 25, 43) == "Push a key to start" &&
           std::regex_match(s.text(20, 50, 54), std::regex(" [01]\\.[0-9]{2}"));
}

// The cursor waits after `prompt` at the start of its row.
bool promptShown(const VtScreen& s, const std::string& prompt) {
    return s.cursorVisible() && s.cursorCol() == static_cast<int>(prompt.size()) + 1 &&
           s.text(s.cursorRow()).rfind(prompt, 0) == 0;
}

// Plays from the title to the first "Command? " prompt: a key, no instructions, skill A.
void reachCommandPrompt(PtyProgram& p) {
    ASSERT_TRUE(p.waitFor(titleShown)) << p.output();
    p.send("k");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return promptShown(s, instructionsQuestion); }));
    p.send("n\r");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return promptShown(s, skillPrompt); }));
    p.send("a\r");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return promptShown(s, "Command? "); }));
}

// The S command was carried out: one more status panel than `panelsBefore`, then the prompt.
bool scanShown(PtyProgram& p, std::size_t panelsBefore) {
    return p.waitFor([&](const VtScreen& s) {
        return occurrences(p.output(), bottomBorder) > panelsBefore && promptShown(s, "Command? ");
    });
}

class GameScreen : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(GameScreen, TitleBriefingAndPanelSitInTheTopRowsAndColumns) {
    const auto [rows, cols] = GetParam();
    PtyProgram p(rows, cols);
    ASSERT_TRUE(p.waitFor(titleShown)) << p.output();
    const VtScreen& s = p.screen();
    EXPECT_EQ(s.scrollTop(), 1);
    EXPECT_EQ(s.scrollBottom(), 24);
    EXPECT_EQ(s.text(10, 1, 24), std::string(24, ' '));
    EXPECT_EQ(s.text(10, 25, 52), "These are the Voyages of the");
    EXPECT_EQ(s.text(11, 25, 52), "   Starship  Enterprise     ");
    EXPECT_EQ(s.at(10, 25).fg, grey);
    EXPECT_EQ(s.at(10, 25).bg, black);

    // The number keeps changing while the program waits for the key.
    std::set<std::string> numbers{s.text(20, 50, 54)};
    p.waitFor(
        [&](const VtScreen& now) {
            numbers.insert(now.text(20, 50, 54));
            return numbers.size() >= 4;
        },
        Seconds(10));
    EXPECT_GE(numbers.size(), 4u);

    p.send("k");
    ASSERT_TRUE(
        p.waitFor([](const VtScreen& now) { return promptShown(now, instructionsQuestion); }));
    p.send("n\r");
    ASSERT_TRUE(p.waitFor([](const VtScreen& now) { return promptShown(now, skillPrompt); }));
    p.send("a\r");
    ASSERT_TRUE(p.waitFor([](const VtScreen& now) { return promptShown(now, "Command? "); }));

    const int captain = s.findRow("Captain...");
    ASSERT_GT(captain, 0);
    EXPECT_TRUE(
        std::regex_match(s.line(captain + 1), std::regex("You must destroy  [0-9]+  Klingons")))
        << s.line(captain + 1);
    EXPECT_TRUE(std::regex_match(s.line(captain + 2),
                                 std::regex("in  [0-9]+  Stardates with  [0-9]+  Starbases\\.")))
        << s.line(captain + 2);
    EXPECT_GT(s.findRow("You are a Seasoned Starship Commander"), 0);

    const int top = s.findRow(topBorder);
    ASSERT_GT(top, captain);
    ASSERT_LE(top + 9, 24);
    const char* const labels[] = {"Star date   ",  "Time left   ", "Location     ", "Quadrant     ",
                                  "Sector       ", "Energy      ", "Torpedos    ",  "Shields     "};
    for (int k = 1; k <= 8; ++k) {
        const int row = top + k;
        EXPECT_EQ(s.text(row, 1, 2), std::to_string(k) + " ");
        EXPECT_EQ(s.text(row, 3, 3), "║");
        EXPECT_EQ(s.text(row, 37, 39), "║  ");
        const std::string label = labels[k - 1];
        EXPECT_EQ(s.text(row, 40, 39 + static_cast<int>(label.size())), label);
        EXPECT_EQ(s.at(row, 3).fg, grey);
    }
    EXPECT_EQ(s.line(top + 9), bottomBorder);

    // Whatever the terminal's size, the game keeps to its 24 rows and 80 columns.
    EXPECT_TRUE(s.blankOutside(24, 80));
    EXPECT_TRUE(s.unknown().empty()) << s.unknown().front();
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameScreen,
                         ::testing::Values(std::make_pair(24, 80), std::make_pair(60, 200)),
                         [](const auto& info) {
                             return std::to_string(info.param.second) + "x" +
                                    std::to_string(info.param.first);
                         });

TEST(TerminalLineEditor, BackspaceTakesCharactersBackAcrossTheWrap) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    const VtScreen& s = p.screen();
    // 71 characters fill the prompt's row to column 80; the 72nd starts the next row.
    p.send(std::string(72, 'Q'));
    ASSERT_TRUE(p.waitFor([](const VtScreen& now) { return now.cursorCol() == 2; }));
    const int prompt = s.cursorRow() - 1;
    EXPECT_EQ(s.text(prompt), "Command? " + std::string(71, 'Q'));
    EXPECT_EQ(s.line(prompt + 1), "Q");

    std::string backspaces;
    for (int i = 0; i < 36; ++i)
        backspaces += "\x7f\b";  // DEL and Ctrl-H alike
    p.send(backspaces);
    ASSERT_TRUE(p.waitFor([&](const VtScreen& now) { return promptShown(now, "Command? "); }));
    EXPECT_EQ(s.cursorRow(), prompt);
    EXPECT_EQ(s.line(prompt), "Command?");
    EXPECT_EQ(s.line(prompt + 1), "");

    // The answer holds only what is left: S, the scan.
    const std::size_t panels = occurrences(p.output(), bottomBorder);
    const std::size_t lists = occurrences(p.output(), "I=Idle in Space");
    p.send("S\r");
    EXPECT_TRUE(scanShown(p, panels));
    EXPECT_EQ(occurrences(p.output(), "I=Idle in Space"), lists);
}

TEST(TerminalLineEditor, TakesAtMost255CharactersAndRingsForMore) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    const VtScreen& s = p.screen();
    // 254 blanks and S: 255 characters, ending in column 25 of the fourth row
    // (71 + 80 + 80 + 24 characters from column 10).
    p.send(std::string(254, ' ') + "S");
    ASSERT_TRUE(p.waitFor([](const VtScreen& now) { return now.cursorCol() == 25; }));
    const int last = s.cursorRow();
    EXPECT_EQ(s.line(last), std::string(23, ' ') + "S");
    const int bells = s.bells();  // the instructions offer rang once

    p.send("Q");
    ASSERT_TRUE(p.waitFor([&](const VtScreen& now) { return now.bells() == bells + 1; }));
    EXPECT_EQ(s.line(last), std::string(23, ' ') + "S") << "the 256th key is not echoed";
    EXPECT_EQ(s.cursorCol(), 25);

    // Had the Q been kept the answer would be SQ, no command; it is S.
    const std::size_t panels = occurrences(p.output(), bottomBorder);
    const std::size_t lists = occurrences(p.output(), "I=Idle in Space");
    p.send("\r");
    EXPECT_TRUE(scanShown(p, panels));
    EXPECT_EQ(occurrences(p.output(), "I=Idle in Space"), lists);
}

TEST(TerminalLineEditor, IgnoresArrowsFunctionKeysAndOtherControls) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    const VtScreen& s = p.screen();
    const int prompt = s.cursorRow();
    p.send(
        "\x1b[A\x1b[B\x1b[C\x1b[D"  // arrows
        "\x1bOP\x1b[15~\x1b[1;5C"   // F1, F5, Ctrl-Right
        "\t\x01\x05"                // Tab, Ctrl-A, Ctrl-E
        "\x1b[200~S\x1b[201~");     // a bracketed paste of S
    ASSERT_TRUE(p.waitFor([](const VtScreen& now) { return now.cursorCol() == 11; }));
    p.pump(Seconds(0.2));
    EXPECT_EQ(s.line(prompt), "Command? S");
    EXPECT_EQ(s.cursorCol(), 11);

    const std::size_t panels = occurrences(p.output(), bottomBorder);
    p.send("\r");
    EXPECT_TRUE(scanShown(p, panels));
}

TEST(TerminalScreen, CtrlLRedrawsTheSameScreen) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    p.send("S");  // part of an answer is part of the screen
    ASSERT_TRUE(p.waitFor([](const VtScreen& now) { return now.cursorCol() == 11; }));
    const auto before = p.screen().snapshot();
    const int row = p.screen().cursorRow();
    p.screen().scribble();
    p.send("\x0c");
    EXPECT_TRUE(p.waitFor([&](const VtScreen& now) {
        return now.showsRegion(before, 24, 80) && now.cursorRow() == row && now.cursorCol() == 11 &&
               now.cursorVisible();
    }));
    // The redraw did not touch the answer.
    const std::size_t panels = occurrences(p.output(), bottomBorder);
    p.send("\r");
    EXPECT_TRUE(scanShown(p, panels));
}

TEST(TerminalScreen, ResizeRedrawsTheGameScreen) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    const auto before = p.screen().snapshot();
    const int row = p.screen().cursorRow();
    struct Size {
        int rows, cols;
    };
    for (const Size size : {Size{30, 100}, Size{24, 80}}) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
        p.resize(size.rows, size.cols);
        p.screen().scribble();
        EXPECT_TRUE(p.waitFor([&](const VtScreen& now) {
            return now.showsRegion(before, 24, 80) && now.blankOutside(24, 80);
        }));
        EXPECT_EQ(p.screen().scrollBottom(), 24);
    }
    EXPECT_TRUE(p.waitFor([&](const VtScreen& now) {
        return now.cursorRow() == row && now.cursorCol() == 10 && now.cursorVisible();
    }));
    const std::size_t panels = occurrences(p.output(), bottomBorder);
    p.send("S\r");
    EXPECT_TRUE(scanShown(p, panels));
}

TEST(TerminalScreen, SuspendGivesTheTerminalBackAndContinueTakesItAgain) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    const auto before = p.screen().snapshot();
    const int row = p.screen().cursorRow();

    // Ctrl-Z typed, then a SIGTSTP sent by another process.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "Ctrl-Z" : "SIGTSTP");
        if (typed) {
            p.send("\x1a");
        } else {
            p.signal(SIGTSTP);
        }
        ASSERT_TRUE(p.waitStopped());
        EXPECT_TRUE(sameModes(p.modes(), p.originalModes())) << "the shell gets its terminal back";
        EXPECT_TRUE(p.screen().cursorVisible());
        EXPECT_EQ(p.screen().scrollBottom(), 24);
        EXPECT_EQ(p.screen().currentFg(), -1);

        p.screen().scribble();
        p.signal(SIGCONT);
        EXPECT_TRUE(p.waitFor([&](const VtScreen& now) {
            return now.showsRegion(before, 24, 80) && now.cursorRow() == row &&
                   now.cursorCol() == 10 && now.cursorVisible();
        }));
        const termios raw = p.modes();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(p.screen().scrollBottom(), 24);
    }

    const std::size_t panels = occurrences(p.output(), bottomBorder);
    p.send("S\r");
    EXPECT_TRUE(scanShown(p, panels));
}

TEST(TerminalScreen, ContinuedAfterAStopItDidNotMakeItTakesRawModeAgain) {
    PtyProgram p(24, 80);
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(p));
    const auto before = p.screen().snapshot();
    p.signal(SIGSTOP);
    ASSERT_TRUE(p.waitStopped());
    // A shell may give the terminal its own modes while the job is stopped.
    termios cooked = p.originalModes();
    ASSERT_TRUE(p.setModes(cooked));
    p.screen().scribble();
    p.signal(SIGCONT);
    EXPECT_TRUE(p.waitFor([&](const VtScreen& now) {
        return now.showsRegion(before, 24, 80) && now.cursorCol() == 10 && now.cursorVisible();
    }));
    EXPECT_EQ(p.modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
    const std::size_t panels = occurrences(p.output(), bottomBorder);
    p.send("S\r");
    EXPECT_TRUE(scanShown(p, panels));
}

TEST(TerminalScreen, AnswersFromAFileArePlayedOnTheGameScreen) {
    PtyProgram p(24, 80, "kn\na\nS\nE\n");
    EXPECT_EQ(p.waitExit(), 0);
    const VtScreen& s = p.screen();
    // The answers read from the file are shown after their prompts, as if typed.
    EXPECT_GT(s.findRow("Command? S"), 0);
    const int end = s.findRow("Command? E");
    ASSERT_GT(end, 0);
    EXPECT_EQ(s.line(end + 1), "***Goodbye Captain***");
    EXPECT_EQ(occurrences(p.output(), bottomBorder), 2u);
    EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.scrollBottom(), 24);
}

enum class At { Title, Question };

struct Ending {
    const char* name;
    At at;
    const char* keys;  // typed, or nullptr when the signal is sent
    int signal;
    int status;
    bool goodbye;
    bool killed = false;  // by the signal sent, as its default action ends a process
};

// Named, not dumped as bytes, in the test list.
void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalGivenBack : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalGivenBack, HoweverTheProgramEnds) {
    const Ending& c = GetParam();
    PtyProgram p(24, 80);
    ASSERT_TRUE(p.waitFor(titleShown)) << p.output();
    if (c.at == At::Question) {
        p.send("k");
        ASSERT_TRUE(
            p.waitFor([](const VtScreen& s) { return promptShown(s, instructionsQuestion); }));
    }
    if (c.keys != nullptr) {
        p.send(c.keys);
    } else {
        p.signal(c.signal);
    }
    EXPECT_EQ(p.waitExit(), c.status);
    EXPECT_EQ(p.killedBy(), c.killed ? c.signal : 0);
    EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    const VtScreen& s = p.screen();
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.scrollTop(), 1);
    EXPECT_EQ(s.scrollBottom(), 24);
    EXPECT_EQ(s.currentFg(), -1);
    EXPECT_EQ(s.currentBg(), -1);
    // Below the game screen: on a terminal of 24 rows, a fresh bottom row.
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.cursorCol(), 1);
    EXPECT_EQ(s.line(24), "");
    EXPECT_EQ(s.findRow("***Goodbye Captain***") != 0, c.goodbye);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalGivenBack,
    ::testing::Values(Ending{"CtrlDAtTheKeyWait", At::Title, "\x04", 0, 0, true},
                      Ending{"CtrlDOnAnEmptyAnswer", At::Question, "\x04", 0, 0, true},
                      Ending{"CtrlCAtTheKeyWait", At::Title, "\x03", 0, 130, false},
                      Ending{"CtrlCInAnAnswer", At::Question, "ab\x03", 0, 130, false},
                      Ending{"CtrlBackslashInAnAnswer", At::Question, "ab\x1c", 0, 131, false},
                      Ending{"CtrlBackslashAtTheKeyWait", At::Title, "\x1c", 0, 131, false},
                      Ending{"SIGINT", At::Question, nullptr, SIGINT, 130, false},
                      Ending{"SIGTERM", At::Question, nullptr, SIGTERM, 143, false},
                      Ending{"SIGHUP", At::Title, nullptr, SIGHUP, 129, false},
                      Ending{"SIGQUIT", At::Question, nullptr, SIGQUIT, 131, false},
                      // Signals the program leaves to their default action, once the
                      // terminal is given back; SIGSEGV and SIGABRT dump core.
                      Ending{"SIGUSR1", At::Question, nullptr, SIGUSR1, 128 + SIGUSR1, false, true},
                      Ending{"SIGUSR2", At::Title, nullptr, SIGUSR2, 128 + SIGUSR2, false, true},
                      Ending{"SIGALRM", At::Question, nullptr, SIGALRM, 128 + SIGALRM, false, true},
                      Ending{"SIGSEGV", At::Question, nullptr, SIGSEGV, 128 + SIGSEGV, false, true},
                      Ending{"SIGABRT", At::Title, nullptr, SIGABRT, 128 + SIGABRT, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The terminal going away, at the key wait and in an answer, ends the program with the
// status a SIGHUP gives, though none is sent to it.
TEST(TerminalHangup, EndsAsForSighup) {
    for (const At at : {At::Title, At::Question}) {
        SCOPED_TRACE(at == At::Title ? "at the key wait" : "in an answer");
        PtyProgram p(24, 80);
        ASSERT_TRUE(p.waitFor(titleShown)) << p.output();
        if (at == At::Question) {
            p.send("k");
            ASSERT_TRUE(
                p.waitFor([](const VtScreen& s) { return promptShown(s, instructionsQuestion); }));
            p.send("ye");
            ASSERT_TRUE(p.waitFor(
                [](const VtScreen& s) { return promptShown(s, instructionsQuestion + "ye"); }));
        }
        p.hangUp();
        EXPECT_EQ(p.waitExit(), 129);
    }
}

// With no standard input at all, nothing the program opens may take its place: reading the
// answers fails as it would from any closed descriptor, and the terminal is given back.
TEST(TerminalModes, NoStandardInputIsAFailedRead) {
    PtyProgram p(24, 80, PtyProgram::ClosedInput{});
    EXPECT_EQ(p.waitExit(), 1);
    EXPECT_NE(p.output().find("quirdal: cannot read the answers: Bad file descriptor"),
              std::string::npos)
        << p.output();
    EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    EXPECT_TRUE(p.screen().cursorVisible());
    EXPECT_EQ(p.screen().scrollBottom(), 24);
}

TEST(TerminalModes, CursorLeftBelowTheGameScreenOfATallTerminal) {
    PtyProgram p(30, 80);
    ASSERT_TRUE(p.waitFor(titleShown)) << p.output();
    p.send("\x04");
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_EQ(p.screen().cursorRow(), 25);
    EXPECT_EQ(p.screen().cursorCol(), 1);
    EXPECT_TRUE(p.screen().cursorVisible());
    EXPECT_EQ(p.screen().scrollBottom(), 30);
}

TEST(TerminalModes, TooSmallATerminalIsLeftUntouched) {
    struct Size {
        int rows, cols;
    };
    for (const Size size : {Size{24, 79}, Size{23, 80}}) {
        PtyProgram p(size.rows, size.cols);
        EXPECT_EQ(p.waitExit(), 1);
        EXPECT_NE(p.output().find("needs at least 80 columns and 24 rows, this one has " +
                                  std::to_string(size.cols) + " columns and " +
                                  std::to_string(size.rows) + " rows"),
                  std::string::npos)
            << p.output();
        EXPECT_EQ(p.output().find('\x1b'), std::string::npos);
        EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    }
}

// With TERM unset the terminal gets the plain transcript, and the keyboard is still the
// game's: a stop gives the terminal back as it was, and continuing takes the keys again,
// with the terminal's own line ends and signal keys left as they were.
TEST(TranscriptOnATerminal, SuspendGivesTheTerminalBackAndContinueTakesTheKeysAgain) {
    PtyProgram p(24, 80, std::nullopt, std::nullopt);
    ASSERT_TRUE(p.waitForRow("                        Push a key to start")) << p.output();
    p.send("k");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return promptShown(s, instructionsQuestion); }));
    const termios keys = p.modes();
    EXPECT_EQ(keys.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(keys.c_lflag & ISIG, p.originalModes().c_lflag & ISIG);
    EXPECT_EQ(keys.c_oflag, p.originalModes().c_oflag);

    p.send("\x1a");
    ASSERT_TRUE(p.waitStopped());
    EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    p.signal(SIGCONT);
    p.pump(Seconds(0.2));
    EXPECT_TRUE(sameModes(p.modes(), keys));

    p.send("n\r");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) { return promptShown(s, skillPrompt); }));
    EXPECT_GT(p.screen().findRow(instructionsQuestion + "n"), 0);
    p.send("\x04");
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    EXPECT_EQ(p.output().find('\x1b'), std::string::npos);
}

// A signal left to its default action ends a transcript's keyboard as it ends the game
// screen: killed by it, the terminal's modes given back first.
TEST(TranscriptOnATerminal, ASignalThatKillsTheProgramGivesTheKeyboardBackFirst) {
    for (const int sig : {SIGUSR1, SIGALRM, SIGSEGV}) {
        SCOPED_TRACE(strsignal(sig));
        PtyProgram p(24, 80, std::nullopt, std::nullopt);
        ASSERT_TRUE(p.waitForRow("                        Push a key to start")) << p.output();
        p.send("k");
        ASSERT_TRUE(
            p.waitFor([](const VtScreen& s) { return promptShown(s, instructionsQuestion); }));
        ASSERT_EQ(p.modes().c_lflag & (ICANON | ECHO), 0u) << "the keys taken";
        p.signal(sig);
        EXPECT_EQ(p.waitExit(), 128 + sig);
        EXPECT_EQ(p.killedBy(), sig);
        EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
    }
}

}  // namespace
}  // namespace quirdal::testing
