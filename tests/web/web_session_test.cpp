#include "web/web_session.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/test_backend.h"
#include "game/new_game.h"
#include "journal/journal_format.h"
#include "web/dom_screen.h"
#include "web/web_fixture.h"

namespace quirdal {
namespace {

using testing::FakePage;
using testing::PageLeft;
using testing::withoutTimes;

WebRun runOf(WebRun::Mode mode, long galaxy = 3) {
    WebRun run;
    run.mode = mode;
    run.version = "1.0.0";
    run.page = 1;
    run.galaxyPolls = galaxy;
    run.dataDirectory = QUIRDAL_SOURCE_DATADIR;
    return run;
}

// Plays on `page` until its keys run out, as a page that is left.
void playUntilLeft(FakePage& page, const WebRun& run) {
    EXPECT_THROW(runWeb(run, page, page), PageLeft);
}

void startVoyage(FakePage& page) {
    page.type("k");
    page.answer("n");
    page.answer("a");
}

// A reload: the voyage of the journal on the shelf taken up on a new page.
WebRun resumed(const FakePage& left, long page) {
    WebRun run = runOf(WebRun::Mode::Resume);
    run.page = page;
    run.name = left.journals.begin()->first;
    run.text = left.journals.begin()->second;
    return run;
}

TEST(WebSession, AReloadShowsTheSameScreenAtTheSameQuestionAndGoesOn) {
    FakePage first;
    startVoyage(first);
    first.answer("S");
    playUntilLeft(first, runOf(WebRun::Mode::Play));
    ASSERT_EQ(first.question, "command");

    FakePage reloaded;
    reloaded.journals = first.journals;
    playUntilLeft(reloaded, resumed(first, 2));
    EXPECT_EQ(reloaded.shown, first.shown);
    EXPECT_EQ(reloaded.lastState, "waiting");
    EXPECT_EQ(reloaded.question, "command");
    EXPECT_EQ(reloaded.journals, first.journals) << "a reload that adds nothing keeps the journal";

    reloaded.answer("L");
    playUntilLeft(reloaded, resumed(reloaded, 3));

    FakePage whole;
    startVoyage(whole);
    whole.answer("S");
    whole.answer("L");
    playUntilLeft(whole, runOf(WebRun::Mode::Play));
    EXPECT_EQ(reloaded.shown, whole.shown);
    // The same journal, but for the line of the page that took it up.
    std::string kept = withoutTimes(reloaded.journal());
    const std::string taken = "process PID TIME\n";
    const std::size_t second = kept.find(taken, kept.find(taken) + 1);
    ASSERT_NE(second, std::string::npos) << kept;
    kept.erase(second, taken.size());
    EXPECT_EQ(kept, withoutTimes(whole.journal()));
    EXPECT_NE(reloaded.journal().find("\nprocess 3 "), std::string::npos);
}

// The screen as the console's own model has it at the first command, after the title waited
// `polls` polls: every cell packed as the page takes it, and the cursor.
class FirstCommand final : public InputDevice {
  public:
    explicit FirstCommand(long polls) {
        script_.addKey(static_cast<int>(polls));
        script_.addLines({"n", "a"});
    }
    KeyPoll pollKey(LineEditorHost& host, const Question& question) override {
        return script_.pollKey(host, question);
    }
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override {
        if (question.kind() == QuestionKind::Command && seen.cursorRow == 0) {
            for (int row = 1; row <= screenRows; ++row)
                for (int col = 1; col <= screenCols; ++col)
                    seen.cells[(row - 1) * screenCols + (col - 1)] =
                        packCell(row, col, screen->at(row, col));
            seen.cursorRow = screen->row();
            seen.cursorCol = screen->col();
        }
        return script_.readLine(host, question);
    }
    const Screen* screen = nullptr;
    FakePage::Shown seen;

  private:
    ScriptedInput script_;
};

FakePage::Shown screenAtFirstCommand(long polls) {
    RecordingOutput output;
    FirstCommand input(polls);
    Console io(output, input);
    input.screen = &io.screen();
    Game game(io, nullptr);
    runProgram(game);
    return input.seen;
}

TEST(WebSession, TheGalaxyParameterNamesTheGalaxyByItsPolls) {
    for (const long polls : {0L, 1L, 200L}) {
        FakePage page;
        startVoyage(page);
        playUntilLeft(page, runOf(WebRun::Mode::Play, polls));
        ASSERT_EQ(page.question, "command");
        EXPECT_EQ(page.shown, screenAtFirstCommand(polls)) << polls << " polls";
        const Journal journal = parseJournal(page.journal());
        ASSERT_FALSE(journal.events.empty());
        EXPECT_EQ(journal.events[0].polls, polls);
    }
}

TEST(WebSession, AReplayShowsTheVoyageToItsEnd) {
    FakePage played;
    startVoyage(played);
    played.answer("S");
    played.answer("E");
    EXPECT_EQ(runWeb(runOf(WebRun::Mode::Play), played, played), 0);
    EXPECT_EQ(played.lastState, "ended");

    FakePage watched;
    WebRun replay = runOf(WebRun::Mode::Replay);
    replay.name = "voyage.journal";
    replay.text = played.journal();
    EXPECT_EQ(runWeb(replay, watched, watched), 0);
    EXPECT_EQ(watched.shown, played.shown);
    EXPECT_EQ(watched.statusLine, "ended: abandoned, score 0");
    EXPECT_EQ(watched.lastState, "ended");
    EXPECT_TRUE(watched.journals.empty()) << "a replay keeps nothing";

    FakePage refused;
    std::string changed = played.journal();
    changed.replace(changed.find("\ncommand ") + 1, 7, "command");
    const std::size_t answer = changed.rfind(" S\n");
    changed.replace(answer, 3, " L\n");
    replay.text = changed;
    EXPECT_EQ(runWeb(replay, refused, refused), 1);
    EXPECT_TRUE(refused.statusLine.starts_with("voyage.journal does not replay (it was changed)"))
        << refused.statusLine;
}

TEST(WebSession, AVoyageThatEndedIsNotResumed) {
    FakePage played;
    startVoyage(played);
    played.answer("E");
    ASSERT_EQ(runWeb(runOf(WebRun::Mode::Play), played, played), 0);
    FakePage again;
    again.journals = played.journals;
    EXPECT_EQ(runWeb(resumed(played, 2), again, again), 1);
    EXPECT_NE(again.statusLine.find("holds a voyage that has ended"), std::string::npos)
        << again.statusLine;
    EXPECT_EQ(again.journals, played.journals);
}

// The rows of the log of voyages, each after the name of its journal.
TEST(WebSession, ListsTheVoyagesKeptAsTheLogWordsThem) {
    FakePage ended, interrupted, playing;
    startVoyage(ended);
    ended.answer("E");
    ASSERT_EQ(runWeb(runOf(WebRun::Mode::Play), ended, ended), 0);
    startVoyage(interrupted);
    playUntilLeft(interrupted, runOf(WebRun::Mode::Play, 10));
    startVoyage(playing);
    playUntilLeft(playing, runOf(WebRun::Mode::Play, 20));
    const auto shelved = [](const char* name, const FakePage& page) {
        return std::string(name) + '\0' + page.journal() + '\0';
    };
    // Being played: c here, x in another tab (and not yet kept).
    const std::string shelf = std::string("x.journal\nc.journal") + '\0' +
                              shelved("a.journal", ended) + shelved("b.journal", interrupted) +
                              shelved("c.journal", playing) + "d.journal" + '\0' + "not a journal" +
                              '\0';
    const std::string listing = voyageListing(shelf);

    std::map<std::string, std::string> rows;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < listing.size();) {
        const std::size_t end = listing.find('\n', at);
        lines.push_back(listing.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u) << listing;
    EXPECT_TRUE(lines[0].starts_with("\t  # Start")) << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i)
        rows[lines[i].substr(0, lines[i].find('\t'))] = lines[i].substr(lines[i].find('\t') + 1);
    ASSERT_EQ(rows.size(), 4u) << listing;
    EXPECT_NE(rows["a.journal"].find(" Average  abandoned "), std::string::npos)
        << rows["a.journal"];
    EXPECT_NE(rows["b.journal"].find(" Average  interrupted "), std::string::npos)
        << rows["b.journal"];
    EXPECT_NE(rows["b.journal"].find(" left "), std::string::npos) << "the Klingons left";
    EXPECT_NE(rows["c.journal"].find(" Average  playing "), std::string::npos) << rows["c.journal"];
    EXPECT_NE(rows["d.journal"].find(" unreadable "), std::string::npos) << rows["d.journal"];

    EXPECT_EQ(voyageListing(std::string(1, '\0')), "\tNo voyages kept in this browser.\n");
}

}  // namespace
}  // namespace quirdal
