/*
 * Tests the set-up of a voyage: title and key wait, skill question, mission values, galaxy and
 * briefing, each alone and then in one newGame call. Tones, key wait and game values draw from the
 * same generator, so a test queues the exact fractions in the order the code will take them. One
 * draw too many or too few shifts the values after it, which is why draw counts and the emptied
 * queue are checked beside the results. The transcript also marks tones, written here as cue(n),
 * so their place between the lines of text is tested too.
 */
#include "game/new_game.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

// The largest fraction the generator can give: 1 - 2^-24.
constexpr float largestFraction = 0.99999994f;
// A fraction of the generator: numerator / 2^24.
float fraction(int numerator) {
    // Numerators below 2^24 fit a float exactly and dividing by a power of two only changes the
    // exponent, so nothing is rounded: 16777215 gives largestFraction.
    return static_cast<float>(numerator) / 16777216.0f;
}

class NewGameTest : public CueFixture {
  protected:
    // Twenty title tones: the first from 0.25 (600 Hz), the others from 0 (100 Hz).
    void queueTitleTones() {
        // Both pitches fit 100 + 2000 x fraction: 0.25 gives 600, 0 gives 100.
        draws({0.25f});
        draws(std::vector<float>(19, 0.0f));
    }
};

TEST_F(NewGameTest, TitleScreenPositionsAndTones) {
    queueTitleTones();
    // The argument counts the polls that find no key, so 0 means the first poll already has one.
    input.addKey(0);
    draws({0.9f, 0.53125f});  // discarded, then shown
    titleScreen(game);
    keyWait(game);

    EXPECT_EQ(screenRow(10),
              std::string(24, ' ') + "These are the Voyages of the" + std::string(28, ' '));
    EXPECT_EQ(screenRow(11),
              std::string(24, ' ') + "   Starship  Enterprise     " + std::string(28, ' '));
    EXPECT_EQ(screenText(20, 25, 43), "Push a key to start");
    EXPECT_EQ(screenText(20, 44, 49), std::string(6, ' '));
    EXPECT_EQ(screenText(20, 50, 54), " 0.53");
    EXPECT_EQ(screenText(20, 55, 80), std::string(26, ' '));
    EXPECT_EQ(io.currentRow(), 21);
    EXPECT_EQ(io.currentCol(), 1);

    std::vector<int> expected(20, 100);
    expected[0] = 600;
    EXPECT_EQ(output.frequencies(), expected);
    EXPECT_EQ(drawCount(), 22u);
}

TEST_F(NewGameTest, TitleLinesKeepTheCurrentColoursThenNormal) {
    io.highlightColours();  // as a voyage that ended in highlight would leave them
    queueTitleTones();
    titleScreen(game);
    EXPECT_EQ(io.screen().at(10, 25).fg, 15);
    // Three blanks open this title line, which begins in column 25, so column 28 holds its first
    // letter.
    EXPECT_EQ(io.screen().at(11, 28).fg, 15);
    EXPECT_EQ(io.screen().at(20, 25).fg, 7);
    // The title clears the statistics and the map.
    game.statistics.klingonsDestroyed = 3;
    setCell(game, 1, 1, glyph::star);
    queueTitleTones();
    titleScreen(game);
    EXPECT_EQ(score(game), 0);
    EXPECT_EQ(game.sectorMap(1, 1), glyph::empty);
    EXPECT_EQ(game.sectorMap(4, 4), glyph::empty);
}

TEST_F(NewGameTest, EveryKeyWaitPassDrawsTwoAndShowsTheSecond) {
    input.addKey(2);  // two passes without a key, the third finds one
    // Each pass polls for a key, then draws two fractions and shows the second; a found key ends
    // the loop only after that. So three polls make six draws and end on 0.75.
    draws({0.9f, 0.25f, 0.9f, 0.5f, 0.9f, 0.75f});
    keyWait(game);
    EXPECT_EQ(drawCount(), 6u);
    EXPECT_EQ(input.keyPolls(), 3);
    EXPECT_EQ(screenText(20, 50, 54), " 0.75");
    const std::string t = transcript();
    expectInOrder(t, {" 0.25\n", " 0.50\n", " 0.75\n"});
    EXPECT_EQ(t.find(" 0.90"), std::string::npos);
}

TEST_F(NewGameTest, AKeyBeforeTheFirstPassStillCompletesIt) {
    input.addKey(0);
    draws({0.9f, 0.0f});
    keyWait(game);
    EXPECT_EQ(drawCount(), 2u);
    EXPECT_EQ(input.keyPolls(), 1);
    EXPECT_EQ(screenText(20, 50, 54), " 0.00");
}

TEST_F(NewGameTest, EndOfInputAtTheKeyWaitDrawsNothing) {
    // No key is queued, so the poll throws. That nothing was drawn or printed shows that the poll
    // comes first in the pass.
    EXPECT_THROW(keyWait(game), EndOfInput);
    EXPECT_EQ(drawCount(), 0u);
    EXPECT_EQ(transcript(), "");
}

TEST_F(NewGameTest, SkillAnswers) {
    struct Case {
        const char* answer;
        float skill;
        std::string message;
    };
    // The whole answer is compared, without outer blanks and without regard to case: a gives 3, e
    // gives 9 and anything else 1, so AVERAGE and ee count as Beginner.
    const Case cases[] = {
        {"a", 3, "You are a Seasoned Starship Commander\n"},
        {"A", 3, "You are a Seasoned Starship Commander\n"},
        {" a ", 3, "You are a Seasoned Starship Commander\n"},
        {"e", 9, "You are on a Suicide Mission in Space!\n" + cue(4)},
        {"E", 9, "You are on a Suicide Mission in Space!\n" + cue(4)},
        {"b", 1, "You are a new Starship Commander\n"},
        {"x", 1, "You are a new Starship Commander\n"},
        {"", 1, "You are a new Starship Commander\n"},
        {"AVERAGE", 1, "You are a new Starship Commander\n"},
        {"ee", 1, "You are a new Starship Commander\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        in.addLine(c.answer);
        chooseSkill(g);
        console.flush();
        EXPECT_EQ(g.skill, c.skill);
        EXPECT_EQ(out.transcript(), std::string("Enter your skill level-\n"
                                                "Beginner,Average,Expert\n"
                                                "Skill? (B/A/E) ? ") +
                                        c.answer + "\n\n" + c.message);
        // Only the Expert message sounds tones, four of them at one draw each.
        EXPECT_EQ(console.random().drawCount(), c.skill == 9 ? 4u : 0u);
        EXPECT_EQ(console.screen().foreground(), 7);
        // The questions start on row 10 of the cleared screen.
        EXPECT_EQ(console.screen().rowText(10).substr(0, 23), "Enter your skill level-");
    }
}

TEST_F(NewGameTest, ExpertMessageIsHighlighted) {
    answer({"e"});
    chooseSkill(game);
    EXPECT_EQ(io.screen().at(14, 1).fg, 15);  // rows 10, 11, the answer on 12, empty 13
    EXPECT_EQ(screenText(14, 1, 38), "You are on a Suicide Mission in Space!");
    EXPECT_EQ(io.screen().at(10, 1).fg, 7);
}

TEST_F(NewGameTest, ExpertCueTakesFourFractionsBeforeTheStartStardate) {
    for (const char* skill : {"b", "e"}) {
        SCOPED_TRACE(skill);
        ToneMarkingOutput out;
        ScriptedInput in;
        Console console(out, in);
        Game g(console);
        in.addLine(skill);
        const bool expert = std::string(skill) == "e";
        // These four go to the cue as 600 Hz tones. Were they left for the mission values, the
        // start would be 100 x floor(20 x 0.25 + 20) = 2500 instead of 3500.
        if (expert) console.random().queueFractions({0.25f, 0.25f, 0.25f, 0.25f});
        // start 100 x floor(15 + 20), length floor(30) + 30, quadrant (8, 1), sector (5, 3)
        console.random().queueFractions({0.75f, 0.5f, 0.875f, 0.0f, 0.5f, 0.25f});
        chooseSkill(g);
        setMissionValues(g);
        EXPECT_EQ(g.startStardate, 3500);
        EXPECT_EQ(g.stardate, 3500);
        EXPECT_EQ(g.missionLength, 60);
        EXPECT_EQ(g.quadrantRow, 8);
        EXPECT_EQ(g.quadrantCol, 1);
        EXPECT_EQ(g.sectorRow, 5);
        EXPECT_EQ(g.sectorCol, 3);
        EXPECT_EQ(out.frequencies(), expert ? std::vector<int>(4, 600) : std::vector<int>{});
        EXPECT_EQ(console.random().queuedFractions(), 0u);
    }
}

TEST_F(NewGameTest, MissionValuesAtTheExtremeFractions) {
    struct Case {
        float r;
        float startStardate, missionLength, position;
    };
    // One fraction serves all six draws. At 0.5 the start is 100 x floor(10 + 20) = 3000, the
    // length floor(30) + 30 = 60 and a position floor(4) + 1 = 5. At the largest fraction 8r is
    // exactly 8 - 2^-21, so a position is 8 and cannot reach 9.
    const Case cases[] = {
        {0.0f, 2000, 30, 1},
        {0.5f, 3000, 60, 5},
        // 20r rounds to 20 - 2^-19, and adding 20 gives 40 - 2^-19, halfway between two
        // floats: it rounds to the even one, 40. 60r rounds to 60 - 2^-18: floor 59.
        {largestFraction, 4000, 89, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        draws(std::vector<float>(6, c.r));
        setMissionValues(game);
        EXPECT_EQ(game.startStardate, c.startStardate);
        EXPECT_EQ(game.missionLength, c.missionLength);
        EXPECT_EQ(game.quadrantRow, c.position);
        EXPECT_EQ(game.quadrantCol, c.position);
        EXPECT_EQ(game.sectorRow, c.position);
        EXPECT_EQ(game.sectorCol, c.position);
    }
}

TEST_F(NewGameTest, MissionValuesAreSetAfreshButTheRomulansSectorIsKept) {
    // Apart from the Romulan's sector and cruiserShields, these differ from the values expected
    // below, so a field left unset would show.
    game.energy = 5;
    game.energyReference = 1;
    game.shields = -3;
    game.torpedoes = 0;
    game.romulanPresent = 1;
    game.romulanRow = 6;
    game.romulanCol = 2;
    game.cruiserShields = 77;
    game.deathPlanetChance = 0.9f;
    game.damage[device::computer] = -3;
    game.damage[device::warpEngines] = 1.5f;
    game.courses = {};
    game.klingonsRemaining = 7;
    game.starbaseTotal = 9;
    draws(std::vector<float>(6, 0.0f));
    setMissionValues(game);
    EXPECT_EQ(game.energy, 2000);
    EXPECT_EQ(game.energyReference, 2800);
    EXPECT_EQ(game.shields, 1000);
    EXPECT_EQ(game.torpedoes, 10);
    EXPECT_EQ(game.romulanPresent, 0);
    EXPECT_EQ(game.deathPlanetChance, 0.05f);
    for (int d = 1; d <= 8; ++d)
        EXPECT_EQ(game.damage[d], 0) << d;
    EXPECT_EQ(courseRowStep(game, 3), -1);
    EXPECT_EQ(courseColStep(game, 8), 1);
    EXPECT_EQ(game.klingonsRemaining, 0);
    EXPECT_EQ(game.starbaseTotal, 0);
    // Starting a voyage leaves these three untouched, so they can still hold figures from the
    // voyage before.
    EXPECT_EQ(game.romulanRow, 6);
    EXPECT_EQ(game.romulanCol, 2);
    EXPECT_EQ(game.cruiserShields, 77);
}

// The galaxy's fractions, quadrant by quadrant; quadrants not named get {0, 0, 0}: no
// Klingon, no starbase, floor(0) + 1 = 1 star.
std::vector<float> galaxyFractions(const std::map<std::pair<int, int>, std::vector<float>>& q) {
    // Joins the lists row by row, the order in which generateGalaxy draws. A quadrant takes three
    // to five fractions: Klingons, starbase chance, one or two more if that chance is above 0.8,
    // and last the stars. A named list of the wrong length would shift the quadrants after it.
    std::vector<float> all;
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            const auto found = q.find({row, col});
            const std::vector<float> mine =
                found == q.end() ? std::vector<float>{0, 0, 0} : found->second;
            all.insert(all.end(), mine.begin(), mine.end());
        }
    }
    return all;
}

TEST_F(NewGameTest, GalaxyFromChosenFractions) {
    // No expected record is 99, so a quadrant whose record was not rewritten would show.
    game.galacticRecord.fill(99);
    const std::vector<float> fractions = galaxyFractions({
        // 0.99 > 0.9799999: 3 Klingons; 0.9 > 0.8 and 0.25 <= 0.3: floor(3 x 0.75) + 1 = 3
        // starbases; floor(8 x 0.875) + 1 = 8 stars.
        {{1, 1}, {0.99f, 0.9f, 0.25f, 0.75f, 0.875f}},
        // 0.96: 2 Klingons; no starbase (0.5 <= 0.8, no further draw); 5 stars.
        {{1, 2}, {0.96f, 0.5f, 0.5f}},
        // 0.85: 1 Klingon; 0.85 > 0.8 but 0.5 > 0.3: 1 starbase; 1 star.
        {{1, 3}, {0.85f, 0.85f, 0.5f, 0.0f}},
        // 0.8 is not above 0.8: none; 0.8 <= 0.8: no starbase; 8 stars.
        {{4, 5}, {0.8f, 0.8f, largestFraction}},
        // 0.3 <= 0.3; 3 x (1 - 2^-24) rounds to 3 - 2^-22: floor 2, 3 starbases; 3 stars.
        {{8, 8}, {0.5f, 0.81f, 0.3f, largestFraction, 0.25f}},
    });
    ASSERT_EQ(fractions.size(), 197u);  // 5 + 3 + 4 + 3 + 5 + 59 x 3
    draws(fractions);
    generateGalaxy(game);
    EXPECT_EQ(drawCount(), 197u);
    EXPECT_EQ(io.random().queuedFractions(), 0u);

    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            SCOPED_TRACE(::testing::Message() << row << "," << col);
            // A code is 100 x Klingons + 10 x starbases + stars: (1, 1) has 3, 3 and 8, so 338.
            // The record holds just the starbase part, 30 there.
            float code = 1, record = 0;
            if (row == 1 && col == 1) code = 338, record = 30;
            if (row == 1 && col == 2) code = 205;
            if (row == 1 && col == 3) code = 111, record = 10;
            if (row == 4 && col == 5) code = 8;
            if (row == 8 && col == 8) code = 33, record = 30;
            EXPECT_EQ(game.galaxy(row, col), code);
            EXPECT_EQ(game.galacticRecord(row, col), record);
        }
    }
    EXPECT_EQ(game.klingonsRemaining, 6);
    EXPECT_EQ(game.klingonsAtStart, 6);
    // Three starbases in (1, 1), one in (1, 3) and three in (8, 8).
    EXPECT_EQ(game.starbaseTotal, 7);
}

TEST_F(NewGameTest, KlingonThresholdsPerSkillAtTheirBoundaries) {
    // Thresholds base - 0.05 x (skill - 1), exact from the single-precision constants:
    // 0.9799999f = 16441670 / 2^24, 0.95f = 15938355 / 2^24, 0.8f = 13421773 / 2^24 and
    // 0.05f = 0.0500000007450580597. For skills 3 and 9 they fall between two fractions
    // of the generator; the lower one is not above the threshold, the upper one is.
    // Skill 9's 3-Klingon threshold, 0.5799998939, lies just below 9730784 / 2^24, which
    // a threshold rounded to single precision would equal.
    struct Case {
        float skill;
        int numerator;
        float klingons;
    };
    // Cases come in pairs that differ by 2^-24. For skill 3, 16441670 - 0.1 x 2^24 is about
    // 14763948.4, so 14763948 still gives 2 Klingons and 14763949 gives 3. For skill 1 the
    // threshold is itself a fraction of the generator, and equality does not count as above.
    const Case cases[] = {
        {1, 16441670, 2}, {1, 16441671, 3}, {1, 15938355, 1}, {1, 15938356, 2}, {1, 13421773, 0},
        {1, 13421774, 1}, {3, 14763948, 2}, {3, 14763949, 3}, {3, 14260633, 1}, {3, 14260634, 2},
        {3, 11744051, 0}, {3, 11744052, 1}, {9, 9730783, 2},  {9, 9730784, 3},  {9, 9227468, 1},
        {9, 9227469, 2},  {9, 6710886, 0},  {9, 6710887, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "skill " << c.skill << ", r = " << c.numerator << " / 2^24");
        Game g(io);
        g.skill = c.skill;
        // The other fractions are 0, below each threshold, so the Klingons counted are all in (1,
        // 1), whose code ends in 1 for its one star.
        draws(galaxyFractions({{{1, 1}, {fraction(c.numerator), 0, 0}}}));
        generateGalaxy(g);
        EXPECT_EQ(g.galaxy(1, 1), 100 * c.klingons + 1);
        EXPECT_EQ(g.klingonsRemaining, c.klingons);
    }
}

TEST_F(NewGameTest, BriefingHasTwoBlanksAroundEveryNumber) {
    game.klingonsRemaining = 17;
    game.missionLength = 45;
    game.starbaseTotal = 3;
    // The cue takes both draws, 0.25 for 600 Hz and 0.5 for 1100 Hz; the text itself needs none.
    draws({0.25f, 0.5f});
    briefing(game);
    EXPECT_EQ(transcript(), "\n\n\n" + cue(2) +
                                "Captain...\n"
                                "You must destroy  17  Klingons \n"
                                "in  45  Stardates with  3  Starbases.\n");
    EXPECT_EQ(output.frequencies(), (std::vector<int>{600, 1100}));
}

TEST_F(NewGameTest, WholeSetUpTakesItsDrawsInOrder) {
    // Everything is queued before the one call, so the order of these draws must match the order
    // of the steps inside newGame.
    queueTitleTones();
    input.addKey(0);
    draws({0.9f, 0.5f});                                          // one key-wait pass
    answer({"n", "e"});                                           // no instructions, Expert
    draws({0.25f, 0.25f, 0.25f, 0.25f});                          // the Expert's two cues
    draws({0.0f, largestFraction, 0.125f, 0.25f, 0.375f, 0.5f});  // mission values
    draws(galaxyFractions({{{2, 3}, {0.99f, 0.0f, 0.0f}}}));      // 0.99 > 0.5799999: 3
    draws({0.0f, 0.0f});                                          // the briefing's cue
    newGame(game);
    EXPECT_EQ(io.random().queuedFractions(), 0u);
    // Title tones, key wait, skill cues, mission values, 64 quadrants at three each, and the
    // briefing: 226 in all.
    EXPECT_EQ(drawCount(), 20u + 2 + 4 + 6 + 192 + 2);
    EXPECT_EQ(game.skill, 9);
    EXPECT_EQ(game.startStardate, 2000);
    EXPECT_EQ(game.missionLength, 89);
    // The fractions 0.125 and 0.25 give quadrant floor(1) + 1 = 2 and floor(2) + 1 = 3; 0.375 and
    // 0.5 give sector 4 and 5.
    EXPECT_EQ(game.quadrantRow, 2);
    EXPECT_EQ(game.quadrantCol, 3);
    EXPECT_EQ(game.sectorRow, 4);
    EXPECT_EQ(game.sectorCol, 5);
    EXPECT_EQ(game.galaxy(2, 3), 301);
    EXPECT_EQ(game.klingonsRemaining, 3);
    EXPECT_EQ(game.starbaseTotal, 0);
    // The cue marks show that the title tones sound after the title lines and before the key
    // prompt.
    expectInOrder(transcript(),
                  {"These are the Voyages of the\n",
                   "   Starship  Enterprise     \n" + cue(20) + "\n\n", "Push a key to start\n",
                   " 0.50\n", "\nDo you want the game instructions displayed (y/n) ? n\n",
                   "Skill? (B/A/E) ? e\n\nYou are on a Suicide Mission in Space!\n" + cue(4),
                   "\n\n\n" + cue(2) + "Captain...\n", "You must destroy  3  Klingons \n",
                   "in  89  Stardates with  0  Starbases.\n"});
}

}  // namespace
}  // namespace quirdal::testing
