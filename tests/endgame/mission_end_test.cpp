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

// The Klingons' last volley, when there is one, is the turn's (see StatusDisplayTest).
TEST_F(MissionEndTest, DeadInSpaceWithNoKlingonIsDestroyedWithoutTheLeadingLine) {
    game.energy = 0.5f;
    for (int i = 0; i < 10; ++i)
        draws({0.25f});
    announceDeadInSpace(game);
    EXPECT_EQ(endingOf([&] { endDeadInSpace(game, LastVolley::None); }),
              MissionEnding::DeadInSpace);
    EXPECT_EQ(transcript(),
              "The Enterprise is dead in Space.\n\nThe Enterprise has been destroyed.\n");
    EXPECT_EQ(output.tones().size(), 10u);
    EXPECT_EQ(io.random().drawCount(), 10u);
}

}  // namespace
}  // namespace quirdal::testing
