// The real program in a real terminal emulator (tmux): a window made too small, the line
// editor's erase keys, the command line, and output that is no game screen while the
// keyboard is a terminal (`| tee`, TERM=dumb or unset).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "e2e/tmux_terminal.h"

namespace quirdal::testing {
namespace {

const std::string instructionsQuestion = "Do you want the game instructions displayed (y/n) ? ";
const std::string bottomBorder = "  ╚══1═══2═══3═══4═══5═══6═══7═══8══╝";

std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The cursor waits right after `prompt`, which begins its row.
bool promptAtCursor(TmuxTerminal& t, const std::string& prompt) {
    return t.waitFor([&](const std::vector<std::string>& rows) {
        const auto [row, col] = t.cursor();
        return row >= 1 && row <= static_cast<int>(rows.size()) &&
               rows[row - 1] == withoutTrailingBlanks(prompt) &&
               col == static_cast<int>(prompt.size()) + 1;
    });
}

// The row the cursor is on, as the screen shows it.
std::string cursorRow(TmuxTerminal& t) {
    const std::vector<std::string> rows = t.lines();
    const int row = t.cursor().first;
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
}

// From the title to the first "Command? ": one key, no instructions, skill A.
void reachCommandPrompt(TmuxTerminal& t) {
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitForText("Push a key to start")) << t.screen();
    t.type("k");
    ASSERT_TRUE(promptAtCursor(t, instructionsQuestion)) << t.screen();
    t.type("n\r");
    ASSERT_TRUE(promptAtCursor(t, "Skill? (B/A/E) ? ")) << t.screen();
    t.type("a\r");
    ASSERT_TRUE(promptAtCursor(t, "Command? ")) << t.screen();
}

TEST(SmallWindow, ShowsTheSizeNeededUntilLargeEnoughAndKeepsWhatWasTyped) {
    TmuxTerminal t(24, 80, "\"$Q\"; status $?");
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(t));

    t.resize(20, 60);
    ASSERT_TRUE(t.waitForText("This one has 60 columns and 20 rows.")) << t.screen();
    std::vector<std::string> shown;
    for (const std::string& row : t.lines())
        if (!row.empty()) shown.push_back(row.substr(row.find_first_not_of(' ')));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "The game needs a window of at least 80 columns and 24 rows.",
                         "This one has 60 columns and 20 rows.", "Make it larger to play on."}))
        << "the notice alone fills the window";

    // The answer typed meanwhile is the game's: D, the damage report, drawn unseen.
    t.type("D\r");
    t.resize(10, 50);
    ASSERT_TRUE(t.waitForText("This one has 50 columns and 10 rows.")) << t.screen();
    EXPECT_EQ(t.screen().find("Command?"), std::string::npos);

    t.resize(24, 80);
    ASSERT_TRUE(promptAtCursor(t, "Command? ")) << t.screen();
    const std::string screen = t.screen();
    EXPECT_EQ(screen.find("This one has"), std::string::npos);
    EXPECT_NE(screen.find("\nCommand? D\n\nDevice       Repair Time\n"), std::string::npos)
        << screen;

    t.type("E\r");
    EXPECT_EQ(t.waitExit(), 0);
}

TEST(LineEditing, CtrlUTakesBackTheAnswerAndCtrlWTheLastWord) {
    TmuxTerminal t(24, 80, "\"$Q\"; status $?");
    ASSERT_NO_FATAL_FAILURE(reachCommandPrompt(t));
    t.type("X\r");
    ASSERT_TRUE(promptAtCursor(t, "Units to shields:? ")) << t.screen();
    t.type("3000 wrong\x17");
    ASSERT_TRUE(t.waitFor([&](const auto&) { return t.cursor().second == 25; })) << t.screen();
    EXPECT_EQ(cursorRow(t), "Units to shields:? 3000");
    t.type("junk\x15");
    ASSERT_TRUE(promptAtCursor(t, "Units to shields:? ")) << t.screen();
    // Had anything been left of the erased words, 500 would not be the answer.
    t.type("500\r");
    ASSERT_TRUE(promptAtCursor(t, "Command? ")) << t.screen();
    EXPECT_NE(t.screen().find(",shields= 500"), std::string::npos) << t.screen();
    EXPECT_EQ(t.screen().find("Recommencer"), std::string::npos);

    t.type("\x1c");  // Ctrl-\ .
    EXPECT_EQ(t.waitExit(), 131);
}

TEST(CommandLine, NamesAnUnknownOptionBeforeTheUsageLine) {
    struct Case {
        const char* arguments;
        int status;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"--bogus",
         2,
         {"quirdal: unknown option '--bogus'", "usage: quirdal [--galaxy N] [--record FILE]",
          "       quirdal --resume [FILE | ROW] | --replay FILE | --voyages [-l]",
          "       quirdal -h | --help | -V | --version"}},
        {"-V", 0, {"quirdal 1.0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TmuxTerminal t(24, 80, std::string("\"$Q\" ") + c.arguments + "; status $?");
        ASSERT_TRUE(t.started());
        EXPECT_EQ(t.waitExit(), c.status);
        std::vector<std::string> rows = t.lines();
        rows.resize(c.rows.size());
        EXPECT_EQ(rows, c.rows);
    }
    TmuxTerminal help(24, 80, "\"$Q\" -h; status $?");
    EXPECT_EQ(help.waitExit(), 0);
    EXPECT_NE(help.screen().find("usage: quirdal [--galaxy N] [--record FILE]"), std::string::npos);
}

// The transcript of `kn\na\nS\n` fed through a pipe, up to the prompt after the scan: what
// a player who types those keys must get, whatever reads the transcript.
std::string pipedTranscriptToSecondPrompt() {
    const PlainRun piped = runPlain("kn\na\nS\n");
    const std::size_t last = piped.out.rfind("Command? ");
    return last == std::string::npos ? "" : piped.out.substr(0, last + 9);
}

// The rows the terminal shows match the last lines of `transcript`, as a terminal scrolling
// that text would show them.
void expectScreenShows(TmuxTerminal& t, const std::string& transcript) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= transcript.size()) {
        const std::size_t end = std::min(transcript.find('\n', at), transcript.size());
        lines.push_back(withoutTrailingBlanks(transcript.substr(at, end - at)));
        at = end + 1;
    }
    std::vector<std::string> rows = t.lines();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    ASSERT_LE(rows.size(), lines.size());
    const std::vector<std::string> tail(lines.end() - static_cast<long>(rows.size()), lines.end());
    EXPECT_EQ(rows, tail);
}

struct Transcribed {
    const char* name;
    const char* command;  // runs the program; `status` records its exit status
    bool screenIsTheTerminal;
};

void PrintTo(const Transcribed& c, std::ostream* out) {
    *out << c.name;
}

class TranscriptWithKeyboard : public ::testing::TestWithParam<Transcribed> {};

TEST_P(TranscriptWithKeyboard, TitleTakesOneKeyAndEachAnswerShowsOnce) {
    const Transcribed& c = GetParam();
    TmuxTerminal t(
        24, 80, std::string("stty -g > \"$D/before\"; ") + c.command + "; stty -g > \"$D/after\"");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitForText("Push a key to start")) << t.screen();
    t.type("k");
    ASSERT_TRUE(promptAtCursor(t, instructionsQuestion)) << "one key, no Enter\n" << t.screen();

    // What is typed shows as it is typed, and is edited as on the game screen.
    t.type("nx");
    ASSERT_TRUE(t.waitFor([&](const auto&) { return cursorRow(t) == instructionsQuestion + "nx"; }))
        << t.screen();
    t.type("\x7f");
    ASSERT_TRUE(t.waitFor([&](const auto&) { return cursorRow(t) == instructionsQuestion + "n"; }))
        << t.screen();
    t.type("\r");
    ASSERT_TRUE(promptAtCursor(t, "Skill? (B/A/E) ? ")) << t.screen();
    t.type(
        "zz\x17"
        "a\r");
    ASSERT_TRUE(promptAtCursor(t, "Command? ")) << t.screen();
    t.type("S\r");
    ASSERT_TRUE(t.waitFor([&](const auto&) {
        return occurrences(t.screen(), bottomBorder) == 2 && cursorRow(t) == "Command?";
    })) << t.screen();

    const std::string expected = pipedTranscriptToSecondPrompt();
    ASSERT_FALSE(expected.empty());
    expectScreenShows(t, expected);

    t.type("\x1c");  // Ctrl-\ ends it as SIGQUIT does.
    EXPECT_EQ(t.waitExit(), 131);
    ASSERT_TRUE(t.waitFor([&](const auto&) { return !t.file("after").empty(); }));
    EXPECT_EQ(t.file("after"), t.file("before")) << "the terminal's modes given back";
    if (c.screenIsTheTerminal) {
        EXPECT_EQ(t.sent().find('\x1b'), std::string::npos) << "no escape sequence at all";
    } else {
        EXPECT_EQ(t.file("voyage.txt"), expected) << "the transcript file holds each answer once";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, TranscriptWithKeyboard,
    ::testing::Values(
        Transcribed{"Tee", "(trap : INT QUIT; \"$Q\"; status $?) | tee \"$D/voyage.txt\"", false},
        Transcribed{"TermDumb", "TERM=dumb \"$Q\"; status $?", true},
        Transcribed{"TermUnset", "env -u TERM \"$Q\"; status $?", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys read by the game and the transcript written to a file that reaches the size
// limit (`ulimit -f 1`, 512 bytes in sh): the write fails as on a full disk, with status 1
// and its cause, once the keyboard is given back; the file holds the transcript's start.
TEST(TranscriptWithKeyboardToAFile, PastTheFileSizeLimitEndsWithStatus1) {
    TmuxTerminal t(24, 80,
                   "stty -g > \"$D/before\"; (ulimit -f 1; exec \"$Q\" > \"$D/voyage.txt\"); "
                   "status $?; stty -g > \"$D/after\"");
    ASSERT_TRUE(t.started());
    // The title and the first answer fit in the file; the briefing after the skill does not.
    const std::string transcript = runPlain("kn\na\n").out;
    ASSERT_GT(transcript.size(), 512u);
    auto written = [&](const std::string& text) {
        return t.waitFor(
            [&](const auto&) { return t.file("voyage.txt").find(text) != std::string::npos; });
    };
    ASSERT_TRUE(written("Push a key to start"));
    t.type("k");
    ASSERT_TRUE(written(instructionsQuestion));
    t.type("n\r");
    ASSERT_TRUE(written("Skill? (B/A/E) ? "));
    t.type("a\r");
    EXPECT_EQ(t.waitExit(), 1);
    EXPECT_TRUE(t.waitForText("quirdal: cannot write the transcript: File too large"))
        << t.screen();
    ASSERT_TRUE(t.waitFor([&](const auto&) { return !t.file("after").empty(); }));
    EXPECT_EQ(t.file("after"), t.file("before")) << "the terminal's modes given back";
    EXPECT_EQ(t.file("voyage.txt"), transcript.substr(0, 512));
}

}  // namespace
}  // namespace quirdal::testing
