#include "game/command_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/new_game.h"
#include "support/cue_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

const std::vector<std::string> commandList = {
    "I=Idle in Space          ", "M=Move Enterprise        ", "H=Hyperspace Jump        ",
    "S=Short Range Scan       ", "L=Long Range Scan        ", "P=Fire Phasors           ",
    "T=Fire Photon Torpedoes  ", "X=Shield Control         ", "D=Damage Control Report  ",
    "C=Call Computer          ", "E=End This Game          ",
};

std::string listText() {
    std::string text;
    for (const std::string& line : commandList)
        text += line + "\n";
    return text;
}

// The prompt as the transcript shows it: its cue, the empty line, the question.
const std::string prompt = cue(2) + "\nCommand? ";

class CommandLoopTest : public CueFixture {
  protected:
    // Runs the loop from `entry` until the script runs out; returns the transcript.
    std::string runUntilTheEnd(Continuation entry) {
        EXPECT_THROW(runCommandLoop(game, entry), EndOfInput);
        return transcript();
    }
};

TEST_F(CommandLoopTest, TheCommandListHasElevenLinesOfTwentyFive) {
    for (const std::string& line : commandList)
        EXPECT_EQ(line.size(), 25u) << line;
    io.highlightColours();
    printCommandList(game);
    EXPECT_EQ(transcript(), listText());
    EXPECT_EQ(screenRow(1), commandList[0] + std::string(55, ' '));
    EXPECT_EQ(io.screen().foreground(), 7);
}

TEST_F(CommandLoopTest, AnythingButACommandShowsTheListAndAsksAgain) {
    for (const char* text : {"move", "MM", "", "1", "Sx", "ss", "q", "Z", "?", "\"\""}) {
        SCOPED_TRACE(std::string("command \"") + text + "\"");
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        static_cast<GameState&>(g) = game;
        in.addLine(text);
        EXPECT_THROW(runCommandLoop(g, Continuation::CommandPrompt), EndOfInput);
        console.flush();
        EXPECT_EQ(out.transcript(), prompt + text + "\n" + listText() + prompt + "\n");
        EXPECT_EQ(console.random().drawCount(), 4u);
    }
}

TEST_F(CommandLoopTest, SmallAndCapitalLettersMoveTheShip) {
    for (const char* text : {"m", "M", "  m "}) {
        SCOPED_TRACE(std::string("command \"") + text + "\"");
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        static_cast<GameState&>(g) = game;
        for (int i = 0; i < 15; ++i)
            console.endLine();  // room for the compass
        in.addLine(text);
        EXPECT_THROW(runCommandLoop(g, Continuation::CommandPrompt), EndOfInput);
        console.flush();
        const std::string t = out.transcript();
        const std::string asked = prompt + text + "\n";
        const std::size_t after = t.find(asked);
        ASSERT_NE(after, std::string::npos) << t;
        // The compass comes first, then the course question; no command list.
        EXPECT_EQ(t.substr(after + asked.size(), 67 + 10), std::string(67, ' ') + "Directions");
        EXPECT_EQ(t.substr(t.size() - 16), "Course (1-9):? \n");
        EXPECT_EQ(t.find("I=Idle"), std::string::npos);
    }
}

TEST_F(CommandLoopTest, OnlySRedrawsTheStatusDisplay) {
    // Eight prompts with their cues, and the Doomsday draw (0.5: no passage) of each S.
    draws(std::vector<float>(8 * 2 + 2, 0.5f));
    answer({"S", "s", "L", "D", "P", "X", "0", "Q"});
    const std::string t = runUntilTheEnd(Continuation::CommandPrompt);
    EXPECT_EQ(occurrences(t, "Score"), 2u);
    EXPECT_EQ(occurrences(t, "Command? "), 8u);
    const std::size_t lastPanel = t.rfind("Score");
    EXPECT_LT(lastPanel, t.find("Command? L\n"));
    expectInOrder(t, {"Command? S\n  ╔", "Command? s\n  ╔", "Command? L\nLong range scan",
                      "Command? D\n", "Command? P\nNo Klingons in this quadrant.\n",
                      "Command? X\nEnergy available  3000 \n", "Command? Q\n" + listText()});
    EXPECT_EQ(io.random().queuedFractions(), 0u);
}

TEST_F(CommandLoopTest, ACommandCycleDrawsThePanelThenPrompts) {
    draws({0.5f, 0.25f, 0.25f});
    const std::string t = runUntilTheEnd(Continuation::CommandCycle);
    EXPECT_EQ(t.rfind("  ╔", 0), 0u);
    EXPECT_EQ(t.substr(t.size() - prompt.size() - 1), prompt + "\n");
    EXPECT_EQ(t.find("═╝\n\n" + prompt), t.size() - prompt.size() - 1 - 8);
    EXPECT_EQ(output.frequencies(), (std::vector<int>{600, 600}));
}

TEST_F(CommandLoopTest, EveryPromptFollowsItsCue) {
    answer({"", "S", "L", "", "", "D"});
    const std::string t = runUntilTheEnd(Continuation::EnterQuadrant);
    const std::size_t prompts = occurrences(t, "Command? ");
    EXPECT_EQ(prompts, 7u);
    EXPECT_EQ(occurrences(t, prompt), prompts);
}

TEST_F(CommandLoopTest, DestructionAtThePromptHasNoLeadingEmptyLine) {
    struct Case {
        float shields, energy;
    };
    const Case cases[] = {{-1, 2000}, {-0.001f, 0}, {5, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shields " << c.shields << ", energy " << c.energy);
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        static_cast<GameState&>(g) = game;
        g.shields = c.shields;
        g.energy = c.energy;
        EXPECT_EQ(endingOf([&] { runCommandLoop(g, Continuation::CommandPrompt); }),
                  MissionEnding::Destroyed);
        console.flush();
        const std::string t = out.transcript();
        EXPECT_EQ(t.rfind(cue(2) + "\nThe Enterprise has been destroyed.\n", 0), 0u) << t;
        EXPECT_EQ(t.find("Command?"), std::string::npos);
    }
}

TEST_F(CommandLoopTest, ZeroEnergyAndShieldsStillGetThePrompt) {
    game.shields = 0;
    game.energy = 0;
    const std::string t = runUntilTheEnd(Continuation::CommandPrompt);
    EXPECT_EQ(t, prompt + "\n");
}

// The farewell that follows is the voyage loop's (see MissionSummaryTest).
TEST_F(CommandLoopTest, EndGivesTheMissionUpAtOnce) {
    for (const char* text : {"E", "e"}) {
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        static_cast<GameState&>(g) = game;
        in.addLine(text);
        EXPECT_EQ(endingOf([&] { runCommandLoop(g, Continuation::CommandPrompt); }),
                  MissionEnding::Abandoned);
        console.flush();
        EXPECT_EQ(out.transcript(), prompt + text + "\n");
        EXPECT_EQ(out.bells(), 0);
    }
}

// A player that answers each question as it is asked, from what the screen shows, and notes
// the frame address of every "Command" prompt, so a test sees whether the loop ever goes
// deeper. The key wait always finds a key.
class Player : public InputDevice {
  public:
    void attach(const Console& console) { console_ = &console; }

    KeyPoll pollKey(LineEditorHost&, const Question&) override { return KeyPoll::Key; }
    std::optional<std::string> readLine(LineEditorHost&, const Question&) override {
        const Screen& screen = console_->screen();
        const std::string question = screen.rowText(screen.row()).substr(0, screen.col() - 1);
        const std::string above = screen.row() > 1 ? screen.rowText(screen.row() - 1) : "";
        if (question == "Command? ") {
            const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            lowest_ = std::min(lowest_, frame);
            highest_ = std::max(highest_, frame);
            ++prompts_;
        }
        return answer(question, above);
    }

    std::uint64_t prompts() const { return prompts_; }
    std::uintptr_t frameSpread() const { return highest_ - lowest_; }

  protected:
    // The answer to `question` (the text left of the cursor); nullopt ends the input.
    virtual std::optional<std::string> answer(const std::string& question,
                                              const std::string& above) = 0;

  private:
    const Console* console_ = nullptr;
    std::uint64_t prompts_ = 0;
    std::uintptr_t lowest_ = UINTPTR_MAX;
    std::uintptr_t highest_ = 0;
};

// Keeps only the end of the transcript, and counts the tones.
class TailOutput final : public PlainOutput {
  public:
    void tone(int, int) override { ++tones_; }
    std::string tail() const { return tail_; }
    std::uint64_t tones() const { return tones_; }

  protected:
    void write(const std::string& text) override {
        tail_ += text;
        if (tail_.size() > 8192) tail_.erase(0, tail_.size() - 4096);
    }

  private:
    std::string tail_;
    std::uint64_t tones_ = 0;
};

TEST(CommandLoopDepthTest, AHundredThousandScansRunFlat) {
    constexpr std::uint64_t scans = 100000;
    struct Scanner final : Player {
        std::uint64_t given = 0;
        std::optional<std::string> answer(const std::string&, const std::string&) override {
            if (given == scans) return std::nullopt;
            ++given;
            return "S";
        }
    };
    TailOutput output;
    Scanner input;
    Console io(output, input);
    input.attach(io);
    Game game(io);
    game.energy = 2000;
    game.shields = 1000;
    game.energyReference = 2800;
    game.quadrantRow = game.quadrantCol = 4;
    game.sectorRow = game.sectorCol = 4;
    game.missionLength = 30;
    clearMap(game);
    setCell(game, 4, 4, glyph::enterprise);
    // Per scan: the Doomsday draw and the next prompt's cue; first the first prompt's cue.
    io.random().queueFractions({0.5f, 0.5f});
    for (std::uint64_t i = 0; i < scans; ++i)
        io.random().queueFractions({0.5f, 0.5f, 0.5f});

    EXPECT_THROW(runCommandLoop(game, Continuation::CommandPrompt), EndOfInput);
    io.flush();
    EXPECT_EQ(input.prompts(), scans + 1);
    EXPECT_EQ(input.frameSpread(), 0u);
    EXPECT_EQ(io.random().drawCount(), 2 + 3 * scans);
    EXPECT_EQ(output.tones(), 2 * (scans + 1));
    const std::string tail = output.tail();
    const std::string end = "═╝\n\n\nCommand? \n";  // the last panel, then the last prompt
    EXPECT_EQ(tail.substr(tail.size() - end.size()), end);
}

TEST(CommandLoopDepthTest, VoyageAfterVoyageStartsFromTheTop) {
    // Five voyages on the game's own generator. Each: a key, no instructions, Beginner,
    // 20,000 long-range scans, the whole pool of energy into the shields and a status
    // display that finds the ship dead in space, then YES (NO after the last).
    constexpr std::uint64_t scans = 20000, voyages = 5;
    struct Captain final : Player {
        std::uint64_t voyage = 0, scansDone = 0;
        bool shieldsRaised = false;
        std::optional<std::string> answer(const std::string& question,
                                          const std::string& above) override {
            if (question.starts_with("Do you want")) return "n";
            if (question.starts_with("Skill?")) return "b";
            if (question == "Units to shields:? ") {
                shieldsRaised = true;
                const std::string pool = above.substr(above.find("available") + 9);
                return pool;  // "  3000 " as shown: the numeric answer is trimmed
            }
            if (question.starts_with("Another voyage?")) {
                ++voyage;
                scansDone = 0;
                shieldsRaised = false;
                return voyage < voyages ? "YES" : "NO";
            }
            if (question != "Command? ") return std::nullopt;  // not in this voyage's plan
            if (scansDone < scans) {
                ++scansDone;
                return "L";
            }
            return shieldsRaised ? "S" : "X";
        }
    };
    TailOutput output;
    Captain input;
    Console io(output, input);
    input.attach(io);
    Game game(io);

    EXPECT_EQ(runProgram(game), 0);
    EXPECT_EQ(input.voyage, voyages);
    // Every voyage's prompts: one for each scan, then those for X and for S.
    EXPECT_EQ(input.prompts(), voyages * (scans + 2));
    EXPECT_EQ(input.frameSpread(), 0u);
    const std::string tail = output.tail();
    EXPECT_NE(tail.find("Another voyage? (yes/no) ? NO\n***Goodbye Captain***\n"),
              std::string::npos)
        << tail;
}

}  // namespace
}  // namespace quirdal::testing
