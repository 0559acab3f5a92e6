// A voyage cut short in a real terminal emulator, and taken up again with --resume: the
// screen comes back as the player last saw it, and the voyage goes on as if it had never
// stopped.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e/program_runner.h"
#include "e2e/tmux_session.h"

namespace quirdal::testing {
namespace {

namespace fs = std::filesystem;

// A dozen commands before the interruption, a few after it.
const std::vector<std::string> beforeAnswers = {"n",   "a", "S", "L", "D", "X", "500", "I",
                                                "0.5", "C", "5", "S", "L", "D", "S"};
const std::vector<std::string> afterAnswers = {"D", "L", "S"};

// The journal of a state directory that holds one.
std::string journalOf(const std::string& stateHome) {
    const fs::path dir = fs::path(stateHome) / "quirdal";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        std::ifstream in(entry.path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return {};
}

// The journal's input events: what must be the same in two journals of the same voyage.
std::vector<std::string> eventsOf(const std::string& journal) {
    std::vector<std::string> events;
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("key ", 0) == 0) line = line.substr(0, line.rfind(' '));  // not its time
        if (line.rfind("key ", 0) == 0 || line.rfind("answer ", 0) == 0 ||
            line.rfind("skill ", 0) == 0 || line.rfind("command ", 0) == 0)
            events.push_back(line);
    }
    return events;
}

std::size_t codePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The cursor waits after a question ("? ", the blank trimmed by the capture).
bool atQuestion(TmuxServer& tmux, const std::string& pane) {
    const auto [row, col] = tmux.cursor(pane);
    std::istringstream lines(tmux.text(pane));
    std::string line;
    for (int r = 1; r <= row && std::getline(lines, line); ++r) {
    }
    return !line.empty() && line.back() == '?' && static_cast<int>(codePoints(line)) + 2 == col;
}

// Each answer typed into each pane once it asks, and the next question waited for: the
// answer is in the pane's journal, and the cursor waits after the next "? ".
void answer(TmuxServer& tmux, const std::vector<std::pair<std::string, std::string>>& games,
            const std::vector<std::string>& answers) {
    for (const std::string& a : answers) {
        std::vector<std::size_t> before;
        for (const auto& [pane, state] : games) {
            before.push_back(eventsOf(journalOf(state)).size());
            tmux.type(pane, a);
            tmux.press(pane, "Enter");
        }
        for (std::size_t i = 0; i < games.size(); ++i) {
            const auto& [pane, state] = games[i];
            ASSERT_TRUE(waitUntil([&] {
                return eventsOf(journalOf(state)).size() > before[i] && atQuestion(tmux, pane);
            })) << "after "
                << a << ":\n"
                << tmux.text(pane);
        }
    }
}

// The process is there and not yet ended (a zombie has ended).
bool running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

enum class Cut { Kill, Hangup, Interrupt };

void resumeAfter(Cut cut) {
    TmuxServer tmux;
    ASSERT_TRUE(tmux.running());
    const std::string alongState = privateDirectory();
    const std::string cutState = privateDirectory();
    // Both keys typed ahead, so that both title waits end at their first poll.
    const std::string along = tmux.startProgram({}, alongState);
    tmux.type(along, "k");
    const std::string played = tmux.startProgram({}, cutState);
    tmux.type(played, "k");
    ASSERT_NO_FATAL_FAILURE(answer(tmux, {{along, alongState}, {played, cutState}}, beforeAnswers));

    const std::string seen = tmux.screen(played);
    const auto cursor = tmux.cursor(played);
    const int pid = tmux.pid(played);
    switch (cut) {
        case Cut::Kill:
            kill(pid, SIGKILL);
            break;
        case Cut::Hangup:
            tmux.killPane(played);  // the terminal goes away: SIGHUP
            break;
        case Cut::Interrupt:
            tmux.press(played, "C-c");
            break;
    }
    ASSERT_TRUE(waitUntil([&] { return !running(pid); }));
    EXPECT_EQ(journalOf(cutState).find("\nend\n"), std::string::npos);

    const std::string resumed = tmux.startProgram({"--resume"}, cutState);
    EXPECT_TRUE(waitUntil([&] { return tmux.screen(resumed) == seen; }, std::chrono::seconds(10)));
    EXPECT_EQ(tmux.screen(resumed), seen);
    EXPECT_EQ(tmux.cursor(resumed), cursor);

    ASSERT_NO_FATAL_FAILURE(answer(tmux, {{along, alongState}, {resumed, cutState}}, afterAnswers));
    EXPECT_EQ(tmux.screen(resumed), tmux.screen(along));
    EXPECT_EQ(eventsOf(journalOf(cutState)), eventsOf(journalOf(alongState)));
}

TEST(VoyageJournalInTerminal, ResumesAfterKill9AsIfNeverStopped) {
    resumeAfter(Cut::Kill);
}

TEST(VoyageJournalInTerminal, ResumesAfterTheTerminalHungUp) {
    resumeAfter(Cut::Hangup);
}

TEST(VoyageJournalInTerminal, ResumesAfterCtrlC) {
    resumeAfter(Cut::Interrupt);
}

}  // namespace
}  // namespace quirdal::testing
