#include "endgame/mission_end.h"

#include <gtest/gtest.h>

#include "game/command_loop.h"
#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

const std::string question = "Another voyage? (yes/no) ? ";

class MissionEndTest : public GameFixture {
  protected:
    void clearOutput() {
        transcript();
        output.clearRecords();
    }
    // The farewell as goodbye prints it.
    static std::string farewell() {
        return "***Goodbye Captain***\n" + formatNumber(freeMemoryFigure()) + "\n";
    }
    // The transcript up to the summary's first line.
    std::string beforeSummary() {
        const std::string text = transcript();
        return text.substr(0, text.find("Your efficiency rating is"));
    }
    int colourOfRowStarting(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (screenRow(row).rfind(text, 0) == 0) return io.screen().at(row, 1).fg;
        ADD_FAILURE() << "no row starts with " << text;
        return -1;
    }
};

TEST_F(MissionEndTest, SummaryRatesTimesAndScores) {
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
        EXPECT_THROW(missionSummary(game), ProgramExit);
        EXPECT_EQ(transcript(), std::string("Your efficiency rating is\n") + c.rating +
                                    " Klingons/stardate.\nActual time of mission " + c.time +
                                    " stardates\nScore =" + c.score + "\n" + question + "NO\n" +
                                    farewell());
    }
    EXPECT_EQ(io.random().drawCount(), 0u);
}

TEST_F(MissionEndTest, OnlyYesOrNoAnswerTheVoyageQuestion) {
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
        if (c.newVoyage)
            EXPECT_THROW(missionSummary(game), NewVoyage);
        else
            EXPECT_THROW(missionSummary(game), ProgramExit);
        const std::string text = transcript();
        std::size_t asked = 0;
        for (std::size_t at = text.find(question); at != std::string::npos;
             at = text.find(question, at + 1))
            ++asked;
        EXPECT_EQ(asked, c.answers.size()) << text;
        EXPECT_EQ(input.linesLeft(), 0u);
        const bool saidGoodbye = text.find("***Goodbye Captain***") != std::string::npos;
        EXPECT_NE(saidGoodbye, c.newVoyage) << text;
    }
}

TEST_F(MissionEndTest, GoodbyeEndsTheProgramWithStatusZero) {
    try {
        goodbye(game);
        FAIL() << "goodbye returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(transcript(), farewell());
    EXPECT_EQ(output.bells(), 1);
}

TEST_F(MissionEndTest, CommandEEndsAtOnceWithoutASummary) {
    answer({"e"});
    EXPECT_THROW(commandPrompt(game), ProgramExit);
    const std::string text = transcript();
    EXPECT_EQ(text.find("efficiency"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - farewell().size()), farewell());
}

TEST_F(MissionEndTest, DestroyedWithAndWithoutTheLeadingLine) {
    for (LeadingLine leading : {LeadingLine::With, LeadingLine::Without}) {
        clearOutput();
        answer({"NO"});
        EXPECT_THROW(endDestroyed(game, leading), ProgramExit);
        EXPECT_EQ(beforeSummary(), std::string(leading == LeadingLine::With ? "\n" : "") +
                                       "\nThe Enterprise has been destroyed.\n");
        EXPECT_EQ(output.bells(), 3);  // two around the text, one in goodbye
        EXPECT_TRUE(output.tones().empty());
        EXPECT_EQ(colourOfRowStarting("The Enterprise has been destroyed."), 15);
        EXPECT_EQ(colourOfRowStarting("Your efficiency rating is"), 7);
    }
}

TEST_F(MissionEndTest, VictoryIsTwoPlainLines) {
    io.highlightColours();  // the summary keeps the colours it finds
    answer({"NO"});
    EXPECT_THROW(endVictory(game), ProgramExit);
    EXPECT_EQ(beforeSummary(),
              "All Klingons have been destroyed.\nYou have saved the Federation!\n");
    EXPECT_TRUE(output.tones().empty());
    EXPECT_EQ(output.bells(), 1);
    EXPECT_EQ(colourOfRowStarting("Your efficiency rating is"), 15);
    EXPECT_EQ(colourOfRowStarting("Score ="), 15);
    EXPECT_EQ(colourOfRowStarting(question), 7);
}

TEST_F(MissionEndTest, TimeOutShowsTheCurrentStardate) {
    game.stardate = 2512.5f;
    answer({"NO"});
    EXPECT_THROW(endTimeOut(game), ProgramExit);
    EXPECT_EQ(beforeSummary(),
              "\nIT IS STARDATE  2512.5 \nTIME HAS RUN OUT.\nTHE FEDERATION WILL BE DESTROYED.\n");
}

TEST_F(MissionEndTest, DeadInSpaceWithNoKlingonIsDestroyedWithoutTheLeadingLine) {
    game.energy = 0.5f;
    for (int i = 0; i < 10; ++i)
        draws({0.25f});
    answer({"NO"});
    EXPECT_THROW(endDeadInSpace(game), ProgramExit);
    EXPECT_EQ(beforeSummary(),
              "The Enterprise is dead in Space.\n\nThe Enterprise has been destroyed.\n");
    EXPECT_EQ(output.tones().size(), 10u);
    EXPECT_EQ(io.random().drawCount(), 10u);
}

TEST_F(MissionEndTest, DeadInSpaceTheKlingonsDecideBetweenDestructionAndTimeOut) {
    const struct {
        float energy;
        float shields;  // a Klingon beside the ship takes 200
        bool destroyed;
    } cases[] = {
        {0, 200, false},  // both exactly 0 afterwards: not destroyed
        {0, 100, true},   // shields -100
        {-0.5f, 1000, true},
        {0.5f, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shields);
        clearOutput();
        game.klingons = {};
        game.klingonsInQuadrant = 0;
        placeKlingon(1, 4, 5, 100);
        game.stardate = 2512.5f;  // time remains, yet a survivor is out of time
        game.energy = c.energy;
        game.shields = c.shields;
        for (int i = 0; i < 10; ++i)
            draws({0.25f});
        draws({0.0f, 0, 0, 0, 0, 0.9f});  // a hit of 200, no device damage
        answer({"NO"});
        const auto before = io.random().drawCount();
        EXPECT_THROW(endDeadInSpace(game), ProgramExit);
        EXPECT_EQ(io.random().drawCount() - before, 16u);
        const std::string fire =
            "The Enterprise is dead in Space.\n"
            " 200  unit hit on Enterprise from Klingon at  4 , 5 \n"
            "     (" +
            formatNumber(c.shields - 200) + " shield strength left)\n";
        if (c.destroyed)
            EXPECT_EQ(beforeSummary(), fire + "\n\nThe Enterprise has been destroyed.\n");
        else
            EXPECT_EQ(beforeSummary(), fire +
                                           "\nIT IS STARDATE  2512.5 \nTIME HAS RUN OUT.\n"
                                           "THE FEDERATION WILL BE DESTROYED.\n");
    }
}

// Each way a mission ends reports itself once, before the voyage question, with the figures
// of its summary: here ten Klingons in four stardates (rating 2.5) and five Klingons and a
// star destroyed (score 49).
TEST_F(MissionEndTest, EachEndingReportsItsOutcomeOnce) {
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
        {"dead in space", endDeadInSpace, Ending::DeadInSpace},
        {"command E", [](Game& g) { commandPrompt(g); }, Ending::Abandoned},
    };
    // What follows the voyage hears each outcome.
    struct Outcomes final : VoyageObserver {
        void missionEnded(const MissionOutcome& outcome) override { heard.push_back(outcome); }
        std::vector<MissionOutcome> heard;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInput script;
        RecordingOutput screen;
        Console console(screen, script);
        Outcomes outcomes;
        Game g(console, &outcomes);
        static_cast<GameState&>(g) = game;
        g.skill = 3;
        g.stardate = 2504;
        g.klingonsAtStart = 12;
        g.klingonsRemaining = 2;
        g.statistics = {1, 5, 0, 0, 0, 0};
        g.energy = c.ending == Ending::DeadInSpace ? 0.5f : 2000;
        script.addLines({"E", "YES"});
        try {
            c.end(g);
        } catch (const NewVoyage&) {
            EXPECT_NE(c.ending, Ending::Abandoned);
        } catch (const ProgramExit&) {
            EXPECT_EQ(c.ending, Ending::Abandoned);
        }
        ASSERT_EQ(outcomes.heard.size(), 1u);
        EXPECT_EQ(outcomes.heard[0], (MissionOutcome{c.ending, 3, 10, 4, 2.5f, 49}));
    }
}

TEST_F(MissionEndTest, AnOutcomeWithNoTimePassedRatesAgainstOneStardate) {
    game.klingonsAtStart = 3;
    game.klingonsRemaining = 1;
    game.statistics = {0, 2, 0, 0, 0, 1};
    const MissionOutcome outcome = missionOutcome(game, MissionEnding::Destroyed);
    EXPECT_EQ(outcome, (MissionOutcome{MissionEnding::Destroyed, 1, 2, 0, 2, -80}));
}

}  // namespace
}  // namespace quirdal::testing
