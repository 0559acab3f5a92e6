#include "game/mission_summary.h"

#include <gtest/gtest.h>

#include "game/command_loop.h"
#include "game/new_game.h"
#include "game/turn_events.h"
#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

// What the voyage's observer hears of the missions' ends.
struct HeardOutcomes final : VoyageObserver {
    void missionEnded(const MissionOutcome& outcome) override { heard.push_back(outcome); }
    std::vector<MissionOutcome> heard;
};

const std::string question = "Another voyage? (yes/no) ? ";

class MissionSummaryTest : public GameFixture {
  protected:
    void clearOutput() {
        transcript();
        output.clearRecords();
    }
    // The farewell as goodbye prints it.
    static std::string farewell() {
        return "***Goodbye Captain***\n" + formatNumber(freeMemoryFigure()) + "\n";
    }
    int colourOfRowStarting(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (screenRow(row).rfind(text, 0) == 0) return io.screen().at(row, 1).fg;
        ADD_FAILURE() << "no row starts with " << text;
        return -1;
    }
};

TEST_F(MissionSummaryTest, SummaryRatesTimesAndScores) {
    const struct {
        float stardate;
        float klingonsAtStart, klingonsRemaining;
        MissionStatistics statistics;
        const char* rating;
        const char* time;
        const char* score;
    } cases[] = {
        // No time has passed: the rating divides by 1 but the time shows 0.
        {2500, 3, 1, {0, 2, 0, 0, 0, 0}, " 2 ", " 0 ", " 20 "},
        // Ten Klingons in four stardates; five Klingons and one star score 49.
        {2504, 12, 2, {1, 5, 0, 0, 0, 0}, " 2.5 ", " 4 ", " 49 "},
        // A starbase lost: the minus sign follows the equals sign directly.
        {2500.5f, 5, 5, {0, 0, 0, 0, 0, 1}, " 0 ", " .5 ", "-100 "},
        {2510, 4, 0, {2, 4, 1, 1, 1, 0}, " .4 ", " 10 ", " 98 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stardate);
        clearOutput();
        game.stardate = c.stardate;
        game.klingonsAtStart = c.klingonsAtStart;
        game.klingonsRemaining = c.klingonsRemaining;
        game.statistics = c.statistics;
        answer({"NO"});
        EXPECT_FALSE(closeMission(game, MissionEnding::Victory));
        EXPECT_EQ(transcript(), std::string("Your efficiency rating is\n") + c.rating +
                                    " Klingons/stardate.\nActual time of mission " + c.time +
                                    " stardates\nScore =" + c.score + "\n" + question + "NO\n");
    }
    EXPECT_EQ(io.random().drawCount(), 0u);
}

TEST_F(MissionSummaryTest, TheSummaryKeepsTheColoursItFindsAndAsksInNormalOnes) {
    io.highlightColours();
    answer({"NO"});
    closeMission(game, MissionEnding::Victory);
    EXPECT_EQ(colourOfRowStarting("Your efficiency rating is"), 15);
    EXPECT_EQ(colourOfRowStarting("Score ="), 15);
    EXPECT_EQ(colourOfRowStarting(question), 7);
    EXPECT_EQ(output.bells(), 0);
    EXPECT_TRUE(output.tones().empty());
}

TEST_F(MissionSummaryTest, OnlyYesOrNoAnswerTheVoyageQuestion) {
    const struct {
        std::vector<std::string> answers;
        bool newVoyage;
    } cases[] = {
        {{"YES"}, true},          {{"yes"}, true}, {{"YeS"}, true},
        {{"y", "", "YES"}, true}, {{"no"}, false}, {{"yess", "N", "nO"}, false},
    };
    for (const auto& c : cases) {
        clearOutput();
        for (const std::string& a : c.answers)
            input.addLine(a);
        EXPECT_EQ(anotherVoyage(game), c.newVoyage);
        EXPECT_EQ(occurrences(transcript(), question), static_cast<int>(c.answers.size()));
        EXPECT_EQ(input.linesLeft(), 0u);
    }
}

TEST_F(MissionSummaryTest, GoodbyeIsTheFarewellAndItsBell) {
    goodbye(game);
    EXPECT_EQ(transcript(), farewell());
    EXPECT_EQ(output.bells(), 1);
}

// A whole run: command E in the first quadrant ends the program at once, without a summary
// or the voyage question.
TEST_F(MissionSummaryTest, CommandEEndsAtOnceWithoutASummary) {
    HeardOutcomes outcomes;
    game.observer = &outcomes;
    input.addKey(0);
    answer({"n", "B", "e"});
    EXPECT_EQ(runProgram(game), 0);
    const std::string text = transcript();
    EXPECT_EQ(text.find("efficiency"), std::string::npos);
    EXPECT_EQ(text.find(question), std::string::npos);
    const std::string end = "Command? e\n" + farewell();
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    ASSERT_EQ(outcomes.heard.size(), 1u);
    EXPECT_EQ(outcomes.heard[0].ending, MissionEnding::Abandoned);
}

// Each way a mission ends reports itself once as the voyage loop closes it, before the
// voyage question, with the figures of its summary: here ten Klingons in four stardates
// (rating 2.5) and five Klingons and a star destroyed (score 49).
TEST_F(MissionSummaryTest, EachEndingReportsItsOutcomeOnce) {
    using Ending = MissionEnding;
    const struct {
        const char* name;
        void (*end)(Game&);
        Ending ending;
    } cases[] = {
        {"victory", endVictory, Ending::Victory},
        {"destroyed", [](Game& g) { endDestroyed(g, LeadingLine::With); }, Ending::Destroyed},
        {"time out", endTimeOut, Ending::TimeOut},
        // No Klingon in the quadrant: the text is the destruction's, the ending its own.
        {"dead in space", turnEvents, Ending::DeadInSpace},
        {"command E", [](Game& g) { commandPrompt(g); }, Ending::Abandoned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInput script;
        RecordingOutput screen;
        Console console(screen, script);
        HeardOutcomes outcomes;
        Game g(console, &outcomes);
        static_cast<GameState&>(g) = game;
        g.skill = 3;
        g.stardate = 2504;
        g.klingonsAtStart = 12;
        g.klingonsRemaining = 2;
        g.statistics = {1, 5, 0, 0, 0, 0};
        g.energy = c.ending == Ending::DeadInSpace ? 0.5f : 2000;
        script.addLines({"E", "YES"});
        const std::optional<MissionEnding> ending = endingOf([&] { c.end(g); });
        ASSERT_EQ(ending, c.ending);
        EXPECT_TRUE(outcomes.heard.empty());  // nothing reported before the loop has it
        EXPECT_EQ(closeMission(g, *ending), c.ending != Ending::Abandoned);
        // The question takes "E" and asks again; a mission given up asks nothing.
        EXPECT_EQ(script.linesLeft(), c.ending == Ending::Abandoned ? 1u : 0u);
        ASSERT_EQ(outcomes.heard.size(), 1u);
        EXPECT_EQ(outcomes.heard[0], (MissionOutcome{c.ending, 3, 10, 4, 2.5f, 49}));
    }
}

TEST_F(MissionSummaryTest, AnOutcomeWithNoTimePassedRatesAgainstOneStardate) {
    game.klingonsAtStart = 3;
    game.klingonsRemaining = 1;
    game.statistics = {0, 2, 0, 0, 0, 1};
    const MissionOutcome outcome = missionOutcome(game, MissionEnding::Destroyed);
    EXPECT_EQ(outcome, (MissionOutcome{MissionEnding::Destroyed, 1, 2, 0, 2, -80}));
}

}  // namespace
}  // namespace quirdal::testing
