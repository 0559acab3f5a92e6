#include "combat/torpedoes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/command_loop.h"
#include "support/game_fixture.h"
#include "support/mission_ending.h"

namespace quirdal::testing {
namespace {

using Tone = RecordingOutput::Tone;

// A printed track position: each value fills five columns with two decimals (every
// position here has a one-digit whole part, so one blank pads it).
std::string position(const std::string& x, const std::string& y) {
    return "      " + x + " ,  " + y + "  \n";
}

std::string positions(const std::vector<std::pair<std::string, std::string>>& track) {
    std::string text;
    for (const auto& [x, y] : track)
        text += position(x, y);
    return text;
}

class TorpedoTest : public GameFixture {
  protected:
    int foregroundOfRow(int row) const { return io.screen().at(row, 1).fg; }
    // One Klingon's reply: its hit factor, the four tones, and a damage draw that misses.
    void replyDraws() { draws({0, 0, 0, 0, 0, 0.99f}); }
    // Back to the top row (where no diagram fits) with an empty transcript.
    void freshScreen() {
        io.clearScreen();
        io.flush();
        output.clearRecords();
    }
};

// The compass belongs to the command: the loop draws it as soon as T is read.
TEST_F(TorpedoTest, TheDiagramIsDrawnBeforeTheTubesAreTested) {
    for (int i = 0; i < 13; ++i)
        io.endLine();  // the prompt's empty line and the answer's bring the cursor to row 16
    io.flush();
    output.clearRecords();
    game.damage[device::photonTubes] = -1;
    answer({"T"});
    draws({0.25f, 0.5f, 0.25f, 0.5f});  // the prompt's cue, then the refusal's
    EXPECT_EQ(commandPrompt(game), Continuation::CommandPrompt);
    const std::string text = transcript();
    const std::size_t diagram = text.find("Directions");
    ASSERT_NE(diagram, std::string::npos);
    EXPECT_LT(diagram, text.find("Photon tubes not operational!\n"));
    EXPECT_EQ(screenRow(5).substr(67, 10), "Directions");
    EXPECT_EQ(screenRow(16).substr(0, 29), "Photon tubes not operational!");
    EXPECT_EQ(foregroundOfRow(16), 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1100, 1}, {600, 1}, {1100, 1}}));
    EXPECT_EQ(text.find("Torpedo course"), std::string::npos);
    EXPECT_EQ(game.torpedoes, 10);
}

TEST_F(TorpedoTest, NoTorpedoesLeftIsRefusedWithoutColourOrReply) {
    placeKlingon(1, 4, 6, 300);
    game.torpedoes = 0;
    draws({0.25f, 0.5f});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "All photon torpedoes expended\n");
    EXPECT_EQ(foregroundOfRow(1), 7);
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1100, 1}}));
    EXPECT_EQ(game.shields, 1000);
}

// One torpedo through an empty quadrant: the misfire draw, the two spread draws and the
// tone, then the track until the torpedo leaves.
TEST_F(TorpedoTest, TracksFollowTheSpreadCourse) {
    struct Case {
        const char* course;
        float r1, r2;
        float row, col;
        std::string track;
    };
    const Case cases[] = {
        {"1", 0.5f, 0.5f, 4, 4,
         positions({{"4.00", "5.00"}, {"4.00", "6.00"}, {"4.00", "7.00"}, {"4.00", "8.00"}})},
        // 1.08: the row step of -0.08 is dropped, so the torpedo still flies straight.
        {"1", 0.8f, 0, 4, 4,
         positions({{"4.00", "5.00"}, {"4.00", "6.00"}, {"4.00", "7.00"}, {"4.00", "8.00"}})},
        // Below 1 the course is held at 1.
        {"-3", 0.5f, 0.5f, 4, 4,
         positions({{"4.00", "5.00"}, {"4.00", "6.00"}, {"4.00", "7.00"}, {"4.00", "8.00"}})},
        // 2.05: steps -1 and 0.95.
        {"2", 0.5f, 0, 4, 4, positions({{"3.00", "4.95"}, {"2.00", "5.90"}, {"1.00", "6.85"}})},
        // 1.92: the second draw is taken away; steps -0.92 and 1.
        {"2", 0, 0.8f, 4, 4, positions({{"3.08", "5.00"}, {"2.16", "6.00"}, {"1.24", "7.00"}})},
        // 2.5: steps -1 and 0.5.
        {"2.5", 0.5f, 0.5f, 8, 4,
         positions({{"7.00", "4.50"},
                    {"6.00", "5.00"},
                    {"5.00", "5.50"},
                    {"4.00", "6.00"},
                    {"3.00", "6.50"},
                    {"2.00", "7.00"},
                    {"1.00", "7.50"}})},
        // Course 9 and beyond are held at 8.899999: a row step of 0.1000013 stays.
        {"9", 0.5f, 0.5f, 4, 1,
         positions({{"4.10", "2.00"},
                    {"4.20", "3.00"},
                    {"4.30", "4.00"},
                    {"4.40", "5.00"},
                    {"4.50", "6.00"},
                    {"4.60", "7.00"},
                    {"4.70", "8.00"}})},
        {"12", 0.5f, 0.5f, 4, 1,
         positions({{"4.10", "2.00"},
                    {"4.20", "3.00"},
                    {"4.30", "4.00"},
                    {"4.40", "5.00"},
                    {"4.50", "6.00"},
                    {"4.60", "7.00"},
                    {"4.70", "8.00"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.course) + " " + std::to_string(c.r1) + " " +
                     std::to_string(c.r2));
        freshScreen();
        game.torpedoes = 10;
        placeShip(c.row, c.col);
        const std::uint64_t before = io.random().drawCount();
        answer({c.course, "1"});
        draws({0.5f, c.r1, c.r2, 0.25f});
        fireTorpedoes(game);
        EXPECT_EQ(transcript(), std::string("Torpedo course:? ") + c.course +
                                    "\nNumber of Torpedoes:? 1\nTorpedo track:\n" + c.track +
                                    "Torpedo missed.\n");
        EXPECT_EQ(game.torpedoes, 9);
        EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}}));
        EXPECT_EQ(io.random().drawCount() - before, 4u);
    }
}

// The sector of a position is its rounded row and column, held within the map.
TEST_F(TorpedoTest, ATorpedoStopsAtTheFirstStarOfItsRoundedSectors) {
    struct Case {
        const char* course;
        float row, col;
        Sector hit;
        Sector passed;
        std::string track;
    };
    const Case cases[] = {
        // On course 9 the row changes on the fifth step.
        {"9",
         4,
         1,
         {5, 6},
         {5, 5},
         positions({{"4.10", "2.00"},
                    {"4.20", "3.00"},
                    {"4.30", "4.00"},
                    {"4.40", "5.00"},
                    {"4.50", "6.00"}})},
        // On course 2.5 the column changes every second step.
        {"2.5",
         8,
         4,
         {5, 6},
         {6, 6},
         positions({{"7.00", "4.50"}, {"6.00", "5.00"}, {"5.00", "5.50"}})},
        // Row 8.6 is inside the quadrant; its sector row 9 is held at 8.
        {"5.6", 8, 8, {8, 7}, {7, 7}, positions({{"8.60", "7.00"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        freshScreen();
        freshMission();
        placeShip(c.row, c.col);
        placeObject(c.hit.row, c.hit.col, glyph::star);
        placeObject(c.passed.row, c.passed.col, glyph::star);
        answer({c.course, "1"});
        draws({0.5f, 0.5f, 0.5f, 0.25f, 0, 0});
        fireTorpedoes(game);
        EXPECT_EQ(transcript(), std::string("Torpedo course:? ") + c.course +
                                    "\nNumber of Torpedoes:? 1\nTorpedo track:\n" + c.track +
                                    "Star destroyed.\n");
        EXPECT_TRUE(cellHolds(game, c.hit.row, c.hit.col, glyph::empty));
        EXPECT_TRUE(cellHolds(game, c.passed.row, c.passed.col, glyph::star));
        EXPECT_EQ(game.starsInQuadrant, 1);
        EXPECT_EQ(game.statistics.starsDestroyed, 1);
    }
}

TEST_F(TorpedoTest, CourseZeroWithANumberCancelsSilently) {
    placeKlingon(1, 4, 6, 300);
    answer({"0", "1"});
    draws({0.5f});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "Torpedo course:? 0\nNumber of Torpedoes:? 1\n");
    EXPECT_EQ(game.torpedoes, 10);
    EXPECT_EQ(game.shields, 1000);
    EXPECT_EQ(io.random().drawCount(), 1u);
}

// A number below 1 launches nothing, on any course, yet the Klingons fire.
TEST_F(TorpedoTest, NoLaunchBelowOneTorpedoButTheKlingonsFire) {
    const std::pair<const char*, const char*> answers[] = {
        {"0", "0"}, {"1", "0"}, {"3", "0.9"}, {"1", "-2"}};
    for (const auto& [course, count] : answers) {
        SCOPED_TRACE(std::string(course) + " " + count);
        freshScreen();
        freshMission();
        placeKlingon(1, 4, 6, 300);
        answer({course, count});
        draws({0.5f});
        replyDraws();  // floor(300 / 2 x 2) = 300
        fireTorpedoes(game);
        EXPECT_EQ(transcript(), std::string("Torpedo course:? ") + course +
                                    "\nNumber of Torpedoes:? " + count +
                                    "\n 300  unit hit on Enterprise from Klingon at  4 , 6 \n"
                                    "     ( 700  shield strength left)\n");
        EXPECT_EQ(game.torpedoes, 10);
        EXPECT_EQ(game.shields, 700);
    }
}

TEST_F(TorpedoTest, AMisfireFliesOneTorpedoOnARandomCourseWithoutAskingTheNumber) {
    answer({"0", "3"});
    // The misfire at exactly 0.1, its cue, the course 8 x 0.5 + 1 = 5, the spread, the tone.
    draws({0.1f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "Torpedo course:? 0\n***Torpedo Misfires***!!!\nTorpedo track:\n" +
                                positions({{"4.00", "3.00"}, {"4.00", "2.00"}, {"4.00", "1.00"}}) +
                                "Torpedo missed.\n");
    EXPECT_EQ(input.linesLeft(), 1u);
    EXPECT_EQ(game.torpedoes, 9);
    EXPECT_EQ(foregroundOfRow(2), 15);
    EXPECT_EQ(foregroundOfRow(3), 7);
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1100, 1}, {1600, 1}}));
}

TEST_F(TorpedoTest, TheNumberIsAskedAgainWhileAboveTheTorpedoesLeft) {
    game.torpedoes = 2;
    answer({"1", "3", "2"});
    draws({0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0});
    fireTorpedoes(game);
    const std::string text = transcript();
    expectInOrder(text, {"Torpedo course:? 1\nNumber of Torpedoes:? 3\nNumber of Torpedoes:? 2\n"
                         "Torpedo track:\n"});
    EXPECT_EQ(occurrences(text, "Torpedo track:\n"), 2u);
    EXPECT_EQ(game.torpedoes, 0);
}

TEST_F(TorpedoTest, AFractionalNumberLaunchesItsWholePart) {
    game.torpedoes = 3;
    answer({"1", "2.7"});
    draws({0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0});
    fireTorpedoes(game);
    EXPECT_EQ(occurrences(transcript(), "Torpedo track:\n"), 2u);
    EXPECT_EQ(game.torpedoes, 1);
}

TEST_F(TorpedoTest, EachTorpedoHasItsOwnSpreadToneAndTrack) {
    answer({"2", "2"});
    draws({0.5f, 0.5f, 0, 0.25f, 0, 0.5f, 0.75f});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "Torpedo course:? 2\nNumber of Torpedoes:? 2\nTorpedo track:\n" +
                                positions({{"3.00", "4.95"}, {"2.00", "5.90"}, {"1.00", "6.85"}}) +
                                "Torpedo missed.\nTorpedo track:\n" +
                                positions({{"3.05", "5.00"}, {"2.10", "6.00"}, {"1.15", "7.00"}}) +
                                "Torpedo missed.\n");
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {1600, 1}}));
    EXPECT_EQ(game.torpedoes, 8);
}

TEST_F(TorpedoTest, TheRomulanIsHitInItsRoundedSectorAndEndsTheTorpedo) {
    placeObject(2, 6, glyph::star);  // the next sector on the track
    game.romulanPresent = 1;
    game.romulanRow = 3;
    game.romulanCol = 5;
    answer({"2", "1"});
    draws({0.5f, 0.5f, 0, 0.25f, 0.25f, 0.5f});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "Torpedo course:? 2\nNumber of Torpedoes:? 1\nTorpedo track:\n" +
                                position("3.00", "4.95") + "Invisible Romulan destroyed!\n");
    EXPECT_EQ(foregroundOfRow(5), 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(game.romulanPresent, 0);
    EXPECT_EQ(game.romulanRow, 0);
    EXPECT_EQ(game.romulanCol, 0);
    EXPECT_EQ(game.statistics.romulansDestroyed, 1);
    EXPECT_TRUE(cellHolds(game, 2, 6, glyph::star));
}

// The Romulan has no glyph: an object may share its sector. The Romulan is tested first,
// so it is destroyed there and the object behind it survives.
TEST_F(TorpedoTest, TheRomulanIsHitBeforeAnObjectInItsSector) {
    placeObject(4, 6, glyph::star);
    game.romulanPresent = 1;
    game.romulanRow = 4;
    game.romulanCol = 6;
    answer({"1", "1"});
    // No misfire, the spread, the track's tone, then the Romulan's cue.
    draws({0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.5f});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "Torpedo course:? 1\nNumber of Torpedoes:? 1\nTorpedo track:\n" +
                                positions({{"4.00", "5.00"}, {"4.00", "6.00"}}) +
                                "Invisible Romulan destroyed!\n");
    EXPECT_EQ(output.tones(), (std::vector<Tone>{{600, 1}, {600, 1}, {1100, 1}}));
    EXPECT_EQ(game.statistics.romulansDestroyed, 1);
    EXPECT_EQ(game.statistics.starsDestroyed, 0);
    EXPECT_EQ(game.starsInQuadrant, 1);
    EXPECT_TRUE(cellHolds(game, 4, 6, glyph::star));
    EXPECT_EQ(game.torpedoes, 9);
}

TEST_F(TorpedoTest, ADepartedRomulansSectorIsFlownThrough) {
    placeObject(2, 6, glyph::star);
    game.romulanPresent = 0;
    game.romulanRow = 3;
    game.romulanCol = 5;
    answer({"2", "1"});
    draws({0.5f, 0.5f, 0, 0.25f, 0, 0});
    fireTorpedoes(game);
    EXPECT_EQ(transcript(), "Torpedo course:? 2\nNumber of Torpedoes:? 1\nTorpedo track:\n" +
                                positions({{"3.00", "4.95"}, {"2.00", "5.90"}}) +
                                "Star destroyed.\n");
    EXPECT_EQ(game.statistics.romulansDestroyed, 0);
}

TEST_F(TorpedoTest, TheLastKlingonEndsTheSalvoAtOnce) {
    placeKlingon(1, 4, 6, 300);
    answer({"1", "3"});
    draws({0.5f, 0.5f, 0.5f, 0, 0, 0});
    EXPECT_EQ(endingOf([&] { fireTorpedoes(game); }), MissionEnding::Victory);
    const std::string text = transcript();
    expectInOrder(text, {"Torpedo track:\n" + positions({{"4.00", "5.00"}, {"4.00", "6.00"}}) +
                         "Klingon destroyed.\nAll Klingons have been destroyed.\n"
                         "You have saved the Federation!\n"});
    EXPECT_TRUE(text.ends_with("You have saved the Federation!\n"));
    EXPECT_EQ(occurrences(text, "Torpedo track:"), 1u);
    EXPECT_EQ(text.find("unit hit on Enterprise"), std::string::npos);
    EXPECT_EQ(game.torpedoes, 9);
}

TEST_F(TorpedoTest, TheSurvivorsFireAfterTheSalvo) {
    placeKlingon(1, 4, 6, 300);
    placeKlingon(2, 6, 4, 300);
    answer({"1", "1"});
    draws({0.5f, 0.5f, 0.5f, 0, 0, 0});
    replyDraws();  // slot 2 at distance 2: floor(300 / 2 x 2) = 300
    fireTorpedoes(game);
    expectInOrder(transcript(), {"Klingon destroyed.\n",
                                 " 300  unit hit on Enterprise from Klingon at  6 , 4 \n"});
    EXPECT_EQ(game.klingons[1].energy, 0);
    EXPECT_EQ(game.klingonsInQuadrant, 1);
    EXPECT_EQ(game.shields, 700);
}

}  // namespace
}  // namespace quirdal::testing
