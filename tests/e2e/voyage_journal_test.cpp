// The journal's options on the real program: --record and --replay in plain mode, --resume
// refusing what it cannot take, --voyages while games run, and what a game at a terminal
// tells the player about its journal.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

namespace fs = std::filesystem;

// A dozen commands, and an answer longer than any the game takes (refused and asked again).
const std::string script =
    "kn\na\nS\n" + std::string(300, 'x') + "\nL\nD\nC\n5\nX\n500\nI\n0.5\nS\nE\n";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<fs::path> journalsIn(const std::string& stateHome) {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(stateHome) / "quirdal", ignored))
        found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

PlainRun run(std::vector<std::string> arguments, const std::string& input = "",
             const std::string& stateHome = "") {
    return runPlain(input, {std::move(arguments), stateHome});
}

TEST(VoyageJournal, APlainGameRecordedReplaysByteForByte) {
    const fs::path journal = fs::path(privateDirectory()) / "voyage.journal";
    const PlainRun played = run({"--record", journal.string()}, script);
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err, "");
    struct stat info {};
    ASSERT_EQ(stat(journal.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const PlainRun replayed = run({"--replay", journal.string()});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, played.out);
    // And it is the game the same script plays without a journal.
    EXPECT_EQ(run({}, script).out, played.out);
}

TEST(VoyageJournal, APlainGameKeepsNoJournalUnlessAsked) {
    const std::string state = privateDirectory();
    EXPECT_EQ(run({}, script, state).status, 0);
    EXPECT_FALSE(fs::exists(fs::path(state) / "quirdal"));
}

// A journal cut short, as after a crash, goes on from standard input in plain mode: the
// transcript is the whole voyage's, as if it had never stopped.
TEST(VoyageJournal, APlainResumeWritesTheWholeVoyage) {
    const fs::path dir = privateDirectory();
    const PlainRun played = run({"--record", (dir / "whole.journal").string()}, script);
    const std::string whole = readFile(dir / "whole.journal");
    // Cut in the middle of the line after the eighth answer; the answers after it come from
    // standard input.
    std::size_t at = whole.find("\nanswer ");
    for (int i = 0; i < 8; ++i)
        at = whole.find("\n", at + 1);
    writeFile(dir / "cut.journal", whole.substr(0, at + 5));
    const std::vector<std::string> answers = linesOf(script.substr(1));
    std::string rest;
    for (std::size_t i = 8; i < answers.size(); ++i)
        rest += answers[i] + "\n";
    const PlainRun resumed = run({"--resume", (dir / "cut.journal").string()}, rest);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out, played.out);
    EXPECT_EQ(readFile(dir / "cut.journal").substr(readFile(dir / "cut.journal").size() - 5),
              "\nend\n");
}

TEST(VoyageJournal, WhatCannotBeResumedOrReplayedIsRefusedWithExitStatus1) {
    const fs::path dir = privateDirectory();
    run({"--record", (dir / "ended.journal").string()}, script);
    const std::string ended = readFile(dir / "ended.journal");
    std::string edited = ended.substr(0, ended.find("\noutcome ") + 1);
    edited.replace(edited.find("command ") + 17, 1, "L");  // the first S made an L
    writeFile(dir / "edited.journal", edited);
    std::string otherVersion = edited;
    otherVersion =
        std::regex_replace(otherVersion, std::regex("\nversion [^\n]*\n"), "\nversion 0.9\n");
    writeFile(dir / "other.journal", otherVersion);
    writeFile(dir / "garbage.journal", "\x1b[2Jnot a journal\n");
    mkfifo((dir / "pipe.journal").c_str(), 0600);
    const std::string d = dir.string();
    const struct {
        std::vector<std::string> arguments;
        std::string message;  // a pattern for the whole of standard error
    } cases[] = {
        {{"--resume"}, "quirdal: cannot resume: there is no interrupted voyage\n"},
        {{"--resume", d + "/ended.journal"},
         "quirdal: cannot resume: " + d + "/ended.journal holds a voyage that has ended\n"},
        {{"--resume", d + "/edited.journal"},
         "quirdal: cannot resume: " + d +
             "/edited.journal does not replay \\(it was changed\\): line [0-9]+: .*\n"},
        {{"--replay", d + "/other.journal"},
         "quirdal: cannot replay: " + d +
             "/other.journal does not replay \\(it was written by quirdal 0.9\\): line [0-9]+: "
             ".*\n"},
        {{"--replay", d + "/garbage.journal"},
         "quirdal: cannot replay: " + d + "/garbage.journal: not a quirdal journal\n"},
        {{"--replay", d + "/missing.journal"},
         "quirdal: cannot replay: cannot open " + d +
             "/missing.journal: No such file or directory\n"},
        {{"--resume", d + "/pipe.journal"},
         "quirdal: cannot resume: " + d + "/pipe.journal is not a journal file\n"},
        {{"--record", d + "/ended.journal"},
         "quirdal: cannot create " + d + "/ended.journal: File exists\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const PlainRun refused = run(c.arguments, script);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(std::regex_match(refused.err, std::regex(c.message))) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(readFile(dir / "ended.journal"), ended);
}

int rowsWith(const std::string& log, const std::string& part) {
    int rows = 0;
    for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
        ++rows;
    return rows;
}

// A person at a terminal: the game keeps its journal in the state directory.
PtyProgram& startAtTerminal(std::optional<PtyProgram>& game, const std::string& state) {
    game.emplace(24, 80, std::nullopt, "xterm", ProgramSetup{{}, state});
    return *game;
}

void playToCommand(PtyProgram& p) {
    ASSERT_TRUE(
        p.waitFor([](const VtScreen& s) { return s.text(20, 25, 43) == "Push a key to start"; }));
    p.send("k");
    ASSERT_TRUE(p.waitForRow("Do you want the game instructions"));
    p.send("n\r");
    ASSERT_TRUE(p.waitForRow("Skill? (B/A/E) ? "));
    p.send("a\r");
    ASSERT_TRUE(p.waitFor([](const VtScreen& s) {
        return s.text(s.cursorRow()).rfind("Command? ", 0) == 0 && s.cursorCol() == 10;
    }));
}

// Two games at once each keep their own journal; the log lists both while they play, and a
// resume of one is refused, naming its process.
TEST(VoyageJournal, TwoGamesAtOnceEachKeepTheirJournal) {
    const std::string state = privateDirectory();
    std::optional<PtyProgram> first, second;
    ASSERT_NO_FATAL_FAILURE(playToCommand(startAtTerminal(first, state)));
    ASSERT_NO_FATAL_FAILURE(playToCommand(startAtTerminal(second, state)));
    const auto journals = journalsIn(state);
    ASSERT_EQ(journals.size(), 2u);

    const PlainRun during = run({"--voyages"}, "", state);
    EXPECT_EQ(during.status, 0);
    EXPECT_EQ(rowsWith(during.out, "  Average   playing "), 2) << during.out;
    const PlainRun taken = run({"--resume", journals[0].string()}, "", state);
    EXPECT_EQ(taken.status, 1);
    EXPECT_TRUE(taken.err.find("is in use by process " + std::to_string(first->pid())) !=
                    std::string::npos ||
                taken.err.find("is in use by process " + std::to_string(second->pid())) !=
                    std::string::npos)
        << taken.err;
    EXPECT_EQ(run({"--resume"}, "", state).status, 1);

    for (PtyProgram* p : {&*first, &*second}) {
        p->send("E\r");
        EXPECT_EQ(p->waitExit(), 0);
    }
    const PlainRun after = run({"--voyages"}, "", state);
    EXPECT_EQ(rowsWith(after.out, "  Average   abandoned "), 2) << after.out;
    for (const fs::path& journal : journals) {
        const std::string text = readFile(journal);
        EXPECT_EQ(text.substr(text.size() - 5), "\nend\n") << text;
    }
}

// A replay in a terminal is paced for watching: a key skips to the end, which is the end the
// paced replay reaches; q stops at once, before the voyage's farewell, and so does Ctrl-C,
// with the status of an interrupt.
TEST(VoyageJournal, AReplayInATerminalSkipsToTheEndOrStops) {
    const fs::path dir = privateDirectory();
    const std::string journal = (dir / "v.journal").string();
    ASSERT_EQ(run({"--record", journal}, "kn\na\nD\nE\n").status, 0);
    auto replayAtTerminal = [&](std::optional<PtyProgram>& p, const char* key, int status) {
        SCOPED_TRACE(key ? key : "watched");
        p.emplace(24, 80, std::nullopt, "xterm", ProgramSetup{{"--replay", journal}, dir.string()});
        if (key) {
            ASSERT_TRUE(p->waitFor(
                [](const VtScreen& s) { return s.text(20, 25, 43) == "Push a key to start"; }));
            p->send(key);
        }
        EXPECT_EQ(p->waitExit(Seconds(30)), status);
        EXPECT_TRUE(sameModes(p->modes(), p->originalModes()));
    };
    std::optional<PtyProgram> watched, skipped, stopped, interrupted;
    replayAtTerminal(watched, nullptr, 0);
    replayAtTerminal(skipped, " ", 0);
    replayAtTerminal(stopped, "q", 0);
    replayAtTerminal(interrupted, "\x03", 128 + SIGINT);
    EXPECT_GT(watched->screen().findRow("***Goodbye Captain***"), 0);
    EXPECT_TRUE(skipped->screen().showsRegion(watched->screen().snapshot(), 24, 80));
    for (PtyProgram* cut : {&*stopped, &*interrupted}) {
        EXPECT_EQ(cut->screen().findRow("***Goodbye Captain***"), 0);
        EXPECT_EQ(cut->screen().findRow("Command? E"), 0);
    }
    EXPECT_FALSE(fs::exists(dir / "quirdal"));  // a replay keeps no journal
}

// A keyboard read by the game is a person's, whatever the output: a dumb terminal's
// transcript keeps its journal too.
TEST(VoyageJournal, AKeyboardWithATranscriptKeepsAJournal) {
    const std::string state = privateDirectory();
    PtyProgram p(24, 80, std::nullopt, "dumb", ProgramSetup{{}, state});
    ASSERT_TRUE(p.waitFor([&](const VtScreen&) {
        return p.output().find("Push a key to start") != std::string::npos;
    }));
    p.send("kn\ra\rE\r");
    EXPECT_EQ(p.waitExit(), 0);
    const auto journals = journalsIn(state);
    ASSERT_EQ(journals.size(), 1u);
    const std::string text = readFile(journals[0]);
    EXPECT_NE(text.find("\nkey 0 "), std::string::npos) << text;
    EXPECT_NE(text.find("\ncommand "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "\nend\n");
}

// An interrupted voyage is mentioned before the terminal is taken, and a new game leaves it.
TEST(VoyageJournal, AGameAtATerminalMentionsAnInterruptedVoyage) {
    const std::string state = privateDirectory();
    std::optional<PtyProgram> cut;
    ASSERT_NO_FATAL_FAILURE(playToCommand(startAtTerminal(cut, state)));
    cut->signal(SIGKILL);
    cut->waitExit();
    const auto interrupted = journalsIn(state);
    ASSERT_EQ(interrupted.size(), 1u);
    const std::string kept = readFile(interrupted[0]);

    std::optional<PtyProgram> next;
    ASSERT_NO_FATAL_FAILURE(playToCommand(startAtTerminal(next, state)));
    const std::string notice =
        "quirdal: an interrupted voyage waits; 'quirdal --resume' takes it up again\r\n";
    EXPECT_EQ(next->output().find(notice), 0u) << next->output().substr(0, 200);
    next->send("E\r");
    EXPECT_EQ(next->waitExit(), 0);
    EXPECT_EQ(readFile(interrupted[0]), kept);
    EXPECT_EQ(journalsIn(state).size(), 2u);
}

// A state directory that cannot be made: the game plays, and says afterwards that the
// voyage was not saved, once the terminal is given back.
TEST(VoyageJournal, AVoyageThatCannotBeSavedStillPlays) {
    const fs::path dir = privateDirectory();
    writeFile(dir / "state", "a file where the directory should be");
    std::optional<PtyProgram> game;
    ASSERT_NO_FATAL_FAILURE(playToCommand(startAtTerminal(game, (dir / "state").string())));
    game->send("E\r");
    EXPECT_EQ(game->waitExit(), 0);
    const std::string& out = game->output();
    const std::string notice = "quirdal: this voyage was not saved (cannot create " +
                               (dir / "state").string() + "/quirdal: Not a directory)\r\n";
    ASSERT_GE(out.size(), notice.size());
    EXPECT_EQ(out.substr(out.size() - notice.size()), notice);
    EXPECT_LT(out.rfind("\x1b[?25h"), out.size() - notice.size());  // after the terminal's end
}

// A journal that reaches the file size limit (`ulimit -f`) is a journal that could not be
// written: the voyage plays on to its farewell, the player is told afterwards, and a journal
// named with --record fails the run. The program is not killed by SIGXFSZ.
TEST(VoyageJournal, AJournalPastTheFileSizeLimitIsNotSavedToItsEnd) {
    // Room for the journal's first lines, not for ten more commands.
    constexpr long limit = 256;
    const struct {
        const char* name;
        bool recorded;  // with --record, or in the state directory
        int status;
    } cases[] = {{"state directory", false, 0}, {"--record", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string state = privateDirectory();
        const std::string named = state + "/named.journal";
        ProgramSetup setup{{}, state, limit};
        if (c.recorded) setup.arguments = {"--record", named};
        PtyProgram p(24, 80, std::nullopt, "xterm", setup);
        ASSERT_NO_FATAL_FAILURE(playToCommand(p));
        std::string commands;
        for (int i = 0; i < 10; ++i)
            commands += "S\r";
        p.send(commands + "E\r");
        EXPECT_EQ(p.waitExit(Seconds(30)), c.status);
        EXPECT_EQ(p.killedBy(), 0);
        EXPECT_TRUE(sameModes(p.modes(), p.originalModes()));
        EXPECT_GT(p.screen().findRow("***Goodbye Captain***"), 0);

        const auto kept = journalsIn(state);
        const fs::path journal = c.recorded ? fs::path(named) : kept.empty() ? "" : kept[0];
        ASSERT_TRUE(fs::exists(journal));
        EXPECT_EQ(fs::file_size(journal), static_cast<std::uintmax_t>(limit));
        const std::string notice = "quirdal: this voyage was not saved to its end (cannot write " +
                                   journal.string() + ": File too large)\r\n";
        const std::string& out = p.output();
        ASSERT_GE(out.size(), notice.size());
        EXPECT_EQ(out.substr(out.size() - notice.size()), notice);
        EXPECT_LT(out.rfind("\x1b[?25h"), out.size() - notice.size());
    }
}

}  // namespace
}  // namespace quirdal::testing
