#include "endgame/mission_end.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

// Each ending's words, up to the moment the voyage loop takes the mission over: what follows
// them (the summary, the voyage question) is game/'s.
class MissionEndTest : public GameFixture {
  protected:
    void clearOutput() {
        transcript();
        output.clearRecords();
    }
    int colourOfRowStarting(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (screenRow(row).rfind(text, 0) == 0) return io.screen().at(row, 1).fg;
        ADD_FAILURE() << "no row starts with " << text;
        return -1;
    }
};

TEST_F(MissionEndTest, DestroyedWithAndWithoutTheLeadingLine) {
    for (LeadingLine leading : {LeadingLine::With, LeadingLine::Without}) {
        clearOutput();
        EXPECT_EQ(endingOf([&] { endDestroyed(game, leading); }), MissionEnding::Destroyed);
        EXPECT_EQ(transcript(), std::string(leading == LeadingLine::With ? "\n" : "") +
                                    "\nThe Enterprise has been destroyed.\n");
        EXPECT_EQ(output.bells(), 2);  // around the text
        EXPECT_TRUE(output.tones().empty());
        EXPECT_EQ(colourOfRowStarting("The Enterprise has been destroyed."), 15);
        EXPECT_EQ(io.screen().foreground(), 7);  // the summary starts in normal colours
    }
}

TEST_F(MissionEndTest, VictoryIsTwoPlainLines) {
    io.highlightColours();  // left as they are found, for the summary
    EXPECT_EQ(endingOf([&] { endVictory(game); }), MissionEnding::Victory);
    EXPECT_EQ(transcript(), "All Klingons have been destroyed.\nYou have saved the Federation!\n");
    EXPECT_TRUE(output.tones().empty());
    EXPECT_EQ(output.bells(), 0);
    EXPECT_EQ(io.screen().foreground(), 15);
}

TEST_F(MissionEndTest, TimeOutShowsTheCurrentStardate) {
    game.stardate = 2512.5f;
    EXPECT_EQ(endingOf([&] { endTimeOut(game); }), MissionEnding::TimeOut);
    EXPECT_EQ(transcript(),
              "\nIT IS STARDATE  2512.5 \nTIME HAS RUN OUT.\nTHE FEDERATION WILL BE DESTROYED.\n");
}

TEST_F(MissionEndTest, DeadInSpaceWithNoKlingonIsDestroyedWithoutTheLeadingLine) {
    game.energy = 0.5f;
    for (int i = 0; i < 10; ++i)
        draws({0.25f});
    EXPECT_EQ(endingOf([&] { endDeadInSpace(game); }), MissionEnding::DeadInSpace);
    EXPECT_EQ(transcript(),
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
        const auto before = io.random().drawCount();
        EXPECT_EQ(endingOf([&] { endDeadInSpace(game); }), MissionEnding::DeadInSpace);
        EXPECT_EQ(io.random().drawCount() - before, 16u);
        const std::string fire =
            "The Enterprise is dead in Space.\n"
            " 200  unit hit on Enterprise from Klingon at  4 , 5 \n"
            "     (" +
            formatNumber(c.shields - 200) + " shield strength left)\n";
        if (c.destroyed)
            EXPECT_EQ(transcript(), fire + "\n\nThe Enterprise has been destroyed.\n");
        else
            EXPECT_EQ(transcript(), fire +
                                        "\nIT IS STARDATE  2512.5 \nTIME HAS RUN OUT.\n"
                                        "THE FEDERATION WILL BE DESTROYED.\n");
    }
}

}  // namespace
}  // namespace quirdal::testing
