// --replay FILE --cast OUT: the voyage as an asciicast recording, at the pace it was played,
// that a player of such recordings draws as the game drew it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "e2e/program_runner.h"
#include "e2e/tmux_terminal.h"
#include "support/file_bytes.h"

namespace quirdal::testing {
namespace {

namespace fs = std::filesystem;

struct CastEvent {
    double time = -1;
    std::string kind;
    std::string text;
};

// A JSON string from `at` (its opening quote) on, unescaped; `at` is left after it.
std::string jsonString(const std::string& line, std::size_t& at) {
    std::string out;
    if (line[at] != '"') return "<not a string>";
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            out += line[at];
            continue;
        }
        const char c = line[++at];
        if (c == 'u') {
            out += static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16));
            at += 4;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    ++at;
    return out;
}

// An event line: [TIME, "KIND", "TEXT"]; a kind of "?" for a line that is not one.
CastEvent eventOf(const std::string& line) {
    CastEvent event;
    if (line.empty() || line.front() != '[' || line.back() != ']') return {-1, "?", line};
    char* end = nullptr;
    event.time = std::strtod(line.c_str() + 1, &end);
    std::size_t at = static_cast<std::size_t>(end - line.c_str());
    if (line.compare(at, 2, ", ") != 0) return {-1, "?", line};
    at += 2;
    event.kind = jsonString(line, at);
    if (line.compare(at, 2, ", ") != 0) return {-1, "?", line};
    at += 2;
    event.text = jsonString(line, at);
    if (at + 1 != line.size()) return {-1, "?", line};
    return event;
}

std::vector<CastEvent> eventsOf(const std::string& cast) {
    std::vector<CastEvent> events;
    const std::vector<std::string> lines = linesOf(cast);
    for (std::size_t i = 1; i < lines.size(); ++i)
        events.push_back(eventOf(lines[i]));
    return events;
}

// A voyage of five commands, each answer given the wait a player would have taken, in
// milliseconds (none: a journal written by a script, or before waits were kept).
struct Command {
    std::string text;
    std::optional<long> waited;
};
const std::vector<Command> commands = {
    {"S", 10'000}, {"L", 1'500}, {"D", std::nullopt}, {"S", 200}, {"E", 4'000}};

class Cast : public ::testing::Test {
  protected:
    void SetUp() override {
        const PlainRun played = runPlain("kn\na\nS\nL\nD\nS\nE\n",
                                         {{"--record", (dir / "plain.journal").string()}, ""});
        ASSERT_EQ(played.status, 0) << played.err;
        // The waits written in as a keyboard's journal has them.
        std::string journal = fileBytes(dir / "plain.journal");
        std::size_t at = 0;
        for (const Command& c : commands) {
            at = journal.find("\ncommand ", at) + 1;
            ASSERT_NE(at, 0u);
            at += 16;  // "command " and the check
            if (c.waited) journal.insert(at, "+" + std::to_string(*c.waited));
        }
        std::ofstream(dir / "v.journal", std::ios::binary) << journal;
        started = journal.substr(journal.find("started ") + 8, 20);
    }

    // The recording of the journal, checked line by line: the header and the events.
    std::vector<CastEvent> cast(const std::vector<std::string>& options, const std::string& name) {
        std::vector<std::string> arguments = {"--replay", (dir / "v.journal").string(), "--cast",
                                              (dir / name).string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const PlainRun made = runPlain("", {arguments, ""});
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, "") << "the recording leaves standard output alone";
        const std::string text = fileBytes(dir / name);
        EXPECT_EQ(linesOf(text).front(),
                  "{\"version\": 2, \"width\": 80, \"height\": 24, \"timestamp\": " +
                      std::to_string(std::time_t(0) + epoch()) + ", \"title\": \"quirdal voyage " +
                      started + "\"}");
        return eventsOf(text);
    }

    // The journal's start as seconds since 1970, by the calendar.
    long epoch() const {
        std::tm t{};
        t.tm_year = std::stoi(started.substr(0, 4)) - 1900;
        t.tm_mon = std::stoi(started.substr(5, 2)) - 1;
        t.tm_mday = std::stoi(started.substr(8, 2));
        t.tm_hour = std::stoi(started.substr(11, 2));
        t.tm_min = std::stoi(started.substr(14, 2));
        t.tm_sec = std::stoi(started.substr(17, 2));
        return static_cast<long>(timegm(&t));
    }

    fs::path dir = privateDirectory();
    std::string started;
};

// Before a command is typed, the wait it took less its typing, at most the idle cap; its
// keystrokes come at the replay's 60 ms, or faster when the answer came quicker.
double gapBefore(const Command& c, long cap) {
    if (!c.waited) return (cap > 0 ? std::min(600L, cap) : 600) / 1000.0;
    const long keystroke = std::min(60L, *c.waited / 2);
    const long gap = *c.waited - keystroke;
    return (cap > 0 ? std::min(gap, cap) : gap) / 1000.0;
}

TEST_F(Cast, EveryCommandHasItsMarkerAndTheWaitsAsTypedUpToTheCap) {
    for (const long cap : {3000L, 1000L, 0L}) {
        SCOPED_TRACE(cap);
        const std::string name = "cap" + std::to_string(cap) + ".cast";
        const std::vector<CastEvent> events =
            cast({"--idle-cap", std::to_string(cap / 1000)}, name);
        ASSERT_FALSE(events.empty());
        std::size_t command = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            const CastEvent& e = events[i];
            ASSERT_TRUE(e.kind == "o" || e.kind == "m") << e.text;
            if (i > 0) {
                EXPECT_GE(e.time, events[i - 1].time) << "times never go back";
            }
            if (e.kind != "m") continue;
            ASSERT_LT(command, commands.size());
            const Command& c = commands[command++];
            EXPECT_EQ(e.text, std::to_string(command) + ": " + c.text);
            // The whole screen drawn at the marker, then the command typed after its wait.
            ASSERT_LT(i + 2, events.size());
            EXPECT_EQ(events[i + 1].time, e.time);
            EXPECT_NE(events[i + 1].text.find("\x1b[H\x1b[2J"), std::string::npos);
            EXPECT_EQ(events[i + 2].text.find(c.text), 6u) << events[i + 2].text;
            EXPECT_NEAR(events[i + 2].time - e.time, gapBefore(c, cap), 1e-6);
        }
        EXPECT_EQ(command, commands.size());
    }
    // A recording is never written over a file.
    const PlainRun again = runPlain(
        "",
        {{"--replay", (dir / "v.journal").string(), "--cast", (dir / "cap0.cast").string()}, ""});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "quirdal: cannot make the recording: cannot create " +
                             (dir / "cap0.cast").string() + ": File exists\n");
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

std::vector<std::string> gameRows(TmuxTerminal& t) {
    std::vector<std::string> rows = linesOf(t.colouredScreen());
    rows.resize(24);
    return rows;
}

// Played into a terminal, the recording of a voyage cut short ends on the screen that
// --resume brings back for its player: text and colours.
TEST_F(Cast, PlayedIntoATerminalItEndsOnTheVoyagesScreen) {
    if (!onPath("asciinema")) GTEST_SKIP() << "asciinema is not installed";
    std::string journal = fileBytes(dir / "v.journal");
    // Cut after the third command, the damage report.
    std::size_t cut = 0;
    for (int i = 0; i < 4; ++i)
        cut = journal.find("\ncommand ", cut + 1);
    ASSERT_NE(cut, std::string::npos);
    journal.resize(cut + 1);
    std::ofstream(dir / "cut.journal", std::ios::binary) << journal;
    std::ofstream(dir / "copy.journal", std::ios::binary) << journal;
    ASSERT_EQ(runPlain("", {{"--replay", (dir / "cut.journal").string(), "--cast",
                             (dir / "cut.cast").string()},
                            ""})
                  .status,
              0);

    TmuxTerminal player(30, 80, "asciinema cat '" + (dir / "cut.cast").string() + "'; status $?");
    TmuxTerminal resumed(30, 80, "\"$Q\" --resume '" + (dir / "copy.journal").string() + "'");
    ASSERT_TRUE(player.started() && resumed.started());
    EXPECT_EQ(player.waitExit(), 0);
    ASSERT_NE(player.screen().find("Command?"), std::string::npos) << player.screen();
    EXPECT_TRUE(resumed.waitFor([&](const std::vector<std::string>&) {
        return gameRows(resumed) == gameRows(player);
    })) << "recording:\n"
        << player.screen() << "resumed:\n"
        << resumed.screen();
}

}  // namespace
}  // namespace quirdal::testing
