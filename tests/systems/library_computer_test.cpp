/*
 * Runs the library computer command against scripted random draws and typed answers, then checks
 * the printed transcript, the screen, the tones and the game state. A run starts with the
 * computer's damage value: a negative one ends in a refusal, otherwise one draw decides between a
 * crash and the function prompt. Draws and answers are queues read in order, so a test must fill
 * them in the order the command consumes them, before calling it. The draw count is checked as
 * well as the text, which catches a code path that takes one random number too many or too few.
 */
#include "systems/library_computer.h"

#include <functional>
#include <string>
#include <vector>

#include "game/new_game.h"
#include "support/case_printer.h"
#include "support/game_fixture.h"
#include "systems/damage.h"

namespace quirdal::testing {
namespace {

// Shared by the two tests that make the list appear. It is inserted between two prompt lines of
// the expected transcript, so the entries have to stay in printed order and match the output
// letter for letter.
const std::vector<std::string> functionList = {
    "Functions available from computer:",
    "1-Cumulative Galactic Record",
    "2-Photon torpedo targetting data",
    "3-Range/direction calculator",
    "4-Romulan finder",
    "5-Time left",
};

// Adds shortcuts to the game fixture for a run that gets past the crash draw. Many expected texts
// rest on the fixture's starting state: quadrant 4,4, ship in sector 4,4, no Romulan, and 40
// stardates left at stardate 2500. A change to that state shows up here as wrong text, not as a
// setup error.
class LibraryComputerTest : public GameFixture {
  protected:
    // Runs command C with a first draw that does not crash and the given answers.
    std::vector<std::string> run(std::initializer_list<std::string> answers) {
        // 0.9 lies above both crash chances, a tenth and a half, so the prompt is reached whatever
        // energy and shields a test has set. It is queued first because the crash draw comes
        // before any draw made by the chosen function.
        draws({0.9f});
        answer(answers);
        libraryComputer(game);
        return transcriptLines();
    }
    // Forgets the transcript so far (flushed first, so nothing pending is carried over).
    void clearTranscript() {
        transcript();
        output.clearRecords();
    }
    // The lines after the echo of the function number.
    std::vector<std::string> after(const std::vector<std::string>& lines, std::size_t skip) {
        // The list must hold at least skip lines; with fewer, the start iterator would pass the
        // end and the behaviour would be undefined.
        return std::vector<std::string>(lines.begin() + static_cast<long>(skip), lines.end());
    }
};

// ---- crash and refusal ----

struct CrashCase {
    // Energy and shields are given separately because their sum picks the crash chance; draw is
    // the single random number that is then compared with it.
    float energy, shields, draw;
    bool crashes;
};

// GoogleTest finds this overload through the namespace of CrashCase and uses it to describe a
// failing parameter, so it must stay in the same namespace as the struct. Inside quirdal::testing
// a plain testing:: means this project's namespace, which is why GoogleTest's own names are
// written with a leading ::.
void PrintTo(const CrashCase& c, std::ostream* os) {
    testing::printFields(os, c.energy, c.shields, c.draw);
}

class CrashChanceTest : public LibraryComputerTest,
                        public ::testing::WithParamInterface<CrashCase> {};

// A draw equal to the chance still crashes. The crash branch also checks that the message is
// bright (15), that the normal colour (7) is back afterwards, and that the damage value becomes
// -0.5, matching the 0.5 stardates announced.
TEST_P(CrashChanceTest, ChanceIsATenthOrAHalfBelow600) {
    const CrashCase& c = GetParam();
    game.energy = c.energy;
    game.shields = c.shields;
    draws({c.draw});
    // A crash ends the command before the prompt, so an answer is queued only for the cases that
    // get that far.
    if (!c.crashes) answer({"5"});
    libraryComputer(game);
    const auto lines = transcriptLines();
    if (c.crashes) {
        EXPECT_EQ(lines,
                  std::vector<std::string>{"Computer has crashed, IPL will take 0.5 stardates."});
        EXPECT_EQ(game.damage[device::computer], -0.5f);
        EXPECT_EQ(io.screen().at(1, 1).fg, 15);
        EXPECT_EQ(io.screen().foreground(), 7);
        EXPECT_EQ(output.tones().size(), 2u);
        // One draw for the crash chance, then two more that go with the two tones; the surviving
        // run below stops at one.
        EXPECT_EQ(io.random().drawCount(), 3u);
    } else {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Computer command? 5");
        EXPECT_EQ(game.damage[device::computer], 0.0f);
        EXPECT_EQ(io.random().drawCount(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EnergyAndShields, CrashChanceTest,
    ::testing::Values(CrashCase{600, 0, 0.1f, true}, CrashCase{500, 100, 0.1f, true},
                      CrashCase{500, 100, 0.11f, false}, CrashCase{599, 0, 0.5f, true},
                      CrashCase{400, 199, 0.5f, true}, CrashCase{400, 199, 0.51f, false},
                      CrashCase{2000, 1000, 0.0f, true}, CrashCase{2000, 1000, 0.3f, false}));

TEST_F(LibraryComputerTest, CrashOverwritesAnyOtherValueOfTheComputer) {
    game.damage[device::computer] = 1.7f;  // a reserve left by a long idle
    draws({0.05f});
    libraryComputer(game);
    EXPECT_EQ(game.damage[device::computer], -0.5f);
}

// The damage test comes before the crash draw, so a refusal uses up no random number. It also
// sounds no tone and leaves the damage value alone, so asking repeatedly does not delay the
// repair.
TEST_F(LibraryComputerTest, RefusesWithoutADrawWhileTheComputerIsOut) {
    game.damage[device::computer] = -0.5f;
    libraryComputer(game);
    EXPECT_EQ(transcript(), "Computer being worked on by IBM Customer Engineer.\n");
    EXPECT_EQ(io.random().drawCount(), 0u);
    EXPECT_TRUE(output.tones().empty());
    EXPECT_EQ(game.damage[device::computer], -0.5f);
}

struct RepairCase {
    // Serves as the test name suffix as well as the failure text, so it has to be unique within
    // the suite and consist of letters, digits or underscores.
    const char* name;
    std::function<void(Game&)> repair;
    bool mended;
};

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashRepairTest : public LibraryComputerTest,
                        public ::testing::WithParamInterface<RepairCase> {};

// Calls the command three times: the draw of 0 crashes it, the second call is refused, and the
// third shows whether the repair step brought it back. The transcript is cleared between calls so
// that lines[0] belongs to the latest one.
TEST_P(CrashRepairTest, CrashedComputerIsRefusedUntilRepaired) {
    draws({0.0f});
    libraryComputer(game);
    clearTranscript();
    libraryComputer(game);
    EXPECT_EQ(transcript(), "Computer being worked on by IBM Customer Engineer.\n");

    GetParam().repair(game);
    clearTranscript();
    // Read after the repair and just before the last call, so draws made by the crash or by the
    // repair itself are not counted against that call.
    const auto drawsBefore = io.random().drawCount();
    if (GetParam().mended) {
        draws({0.9f});
        answer({"5"});
    }
    libraryComputer(game);
    const auto lines = transcriptLines();
    ASSERT_FALSE(lines.empty());
    if (GetParam().mended) {
        EXPECT_EQ(lines[0], "Computer command? 5");
        EXPECT_EQ(io.random().drawCount(), drawsBefore + 1);
    } else {
        EXPECT_EQ(lines[0], "Computer being worked on by IBM Customer Engineer.");
        EXPECT_EQ(io.random().drawCount(), drawsBefore);
    }
}

// The crash leaves -0.5. Idling for 0.5 is just enough to mend it, while 0.4 is not, so these two
// cases pin the limit; a single move mends it outright.
INSTANTIATE_TEST_SUITE_P(
    MovesAndIdling, CrashRepairTest,
    ::testing::Values(RepairCase{"move", [](Game& g) { repairAfterMove(g); }, true},
                      RepairCase{"idleHalf", [](Game& g) { repairWhileIdle(g, 0.5f); }, true},
                      RepairCase{"idleLess", [](Game& g) { repairWhileIdle(g, 0.4f); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the function number ----

struct FunctionCase {
    const char* answer;
    int function;  // 0: the function list, then the answer "5"
};

void PrintTo(const FunctionCase& c, std::ostream* os) {
    testing::printFields(os, c.answer);
}

// A line only the chosen function prints first.
std::string firstLineOf(int function) {
    // The default branch covers function 5 and also 0, because the test answers "5" once the list
    // has been shown. Case 3 contains the echo of "4,4", so it must agree with the coordinates the
    // test queues.
    switch (function) {
        case 1:
            return "Computer Record of Galaxy for  4 , 4 ";
        case 2:
            return "";
        case 3:
            return "Input starting coordinates: ? 4,4";
        case 4:
            return "No Romulan in this quadrant.";
        default:
            return "    Time left  40  stardates";
    }
}

class FunctionNumberTest : public LibraryComputerTest,
                           public ::testing::WithParamInterface<FunctionCase> {};

// Builds only the beginning of the transcript and compares that much, since functions 1, 2 and 3
// print further lines which have tests of their own.
TEST_P(FunctionNumberTest, AnswerSelectsTheNearestWholeNumber) {
    const FunctionCase& c = GetParam();
    draws({0.9f});
    answer({c.answer});
    if (c.function == 0) answer({"5"});
    // The calculator asks for two positions before it finishes; the first one is echoed in the
    // line that firstLineOf returns.
    if (c.function == 3) answer({"4,4", "4,4"});
    libraryComputer(game);
    const auto lines = transcriptLines();
    std::vector<std::string> expected = {"Computer command? " + std::string(c.answer)};
    if (c.function == 0) {
        expected.insert(expected.end(), functionList.begin(), functionList.end());
        expected.push_back("Computer command? 5");
    }
    expected.push_back(firstLineOf(c.function));
    // Stops the test if the output is too short, because the range built from lines.begin() below
    // would then run past the end.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // The list asks again without a new crash chance.
    EXPECT_EQ(io.random().drawCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FunctionNumberTest,
    ::testing::Values(FunctionCase{"1", 1}, FunctionCase{"1.4", 1}, FunctionCase{"0.6", 1},
                      FunctionCase{"2.5", 2}, FunctionCase{"3.5", 4}, FunctionCase{"4.5", 4},
                      FunctionCase{"3abc", 3}, FunctionCase{"2 5", 2}, FunctionCase{"5e0x", 5},
                      FunctionCase{"4e", 4}, FunctionCase{"1d0", 1}, FunctionCase{".9", 1},
                      FunctionCase{"+2", 2}, FunctionCase{"0.5", 0}, FunctionCase{"abc", 0},
                      FunctionCase{"", 0}, FunctionCase{"0", 0}, FunctionCase{"-1", 0},
                      FunctionCase{"5.5", 0}, FunctionCase{"6", 0}, FunctionCase{"1e1", 0},
                      FunctionCase{"1e99", 0}, FunctionCase{"-1e99", 0}, FunctionCase{"1e-99", 0},
                      FunctionCase{"x5", 0}));

TEST_F(LibraryComputerTest, FunctionListRepeatsUntilAFunctionIsChosen) {
    const auto lines = run({"0", "9", "5"});
    std::vector<std::string> expected = {"Computer command? 0"};
    expected.insert(expected.end(), functionList.begin(), functionList.end());
    expected.push_back("Computer command? 9");
    expected.insert(expected.end(), functionList.begin(), functionList.end());
    expected.push_back("Computer command? 5");
    expected.push_back("    Time left  40  stardates");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(io.random().drawCount(), 1u);
}

// ---- function 1: the cumulative galactic record ----

TEST_F(LibraryComputerTest, GalacticRecordPrintsEveryRowThroughTheMask) {
    // Differs from the fixture's starting quadrant, so the title can only be right if it is read
    // from the game. The filled cells include the first and last columns and values of one to
    // three digits, which would expose swapped indices or a wrong field width.
    game.quadrantRow = 2;
    game.quadrantCol = 7;
    game.galacticRecord.fill(0);
    game.galacticRecord(1, 1) = 10;
    game.galacticRecord(2, 8) = 215;
    game.galacticRecord(8, 1) = 3;
    game.galacticRecord(5, 4) = 20;
    const auto lines = run({"1"});
    std::string across;
    // Eight fields of four characters and one closing blank make 33. The transcript holds this
    // character as several bytes, so it is appended as a string; on the screen it is one byte, and
    // a repeat count is enough.
    for (int i = 0; i < 33; ++i)
        across += "═";
    const std::vector<std::string> expected = {
        "Computer command? 1",
        "Computer Record of Galaxy for  2 , 7 ",
        "      1   2   3   4   5   6   7   8",
        "  ╔" + across + "╗",
        "1 ║  10   0   0   0   0   0   0   0 ║",
        "2 ║   0   0   0   0   0   0   0 215 ║",
        "3 ║   0   0   0   0   0   0   0   0 ║",
        "4 ║   0   0   0   0   0   0   0   0 ║",
        "5 ║   0   0   0  20   0   0   0   0 ║",
        "6 ║   0   0   0   0   0   0   0   0 ║",
        "7 ║   0   0   0   0   0   0   0   0 ║",
        "8 ║   3   0   0   0   0   0   0   0 ║",
        "  ╚" + across + "╝",
    };
    EXPECT_EQ(lines, expected);
    // The frame is code page 437's double-line set.
    EXPECT_EQ(io.screen().rowText(4).substr(0, 38), "  \xC9" + std::string(33, '\xCD') + "\xBB ");
    // Screen rows count from 1 and the prompt takes the first, so expected[n] is found on row n +
    // 1. The 38 characters are the 37 of the box and one blank, which shows that nothing follows
    // the right edge.
    EXPECT_EQ(io.screen().rowText(5).substr(0, 38), "1 \xBA  10   0   0   0   0   0   0   0 \xBA ");
    EXPECT_EQ(io.screen().rowText(13).substr(0, 38), "  \xC8" + std::string(33, '\xCD') + "\xBC ");
}

TEST_F(LibraryComputerTest, FreshMissionRecordKnowsOnlyTheStarbases) {
    // Each quadrant: no Klingons (0), a starbase draw, one star (0). Starbases: one at
    // (1, 2) (0.9 then 0.5), two at (6, 3) (0.9, 0.1, then floor(3 x 0.5) + 1), else none.
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            // The draws must be queued quadrant by quadrant in the order generateGalaxy visits
            // them, row by row. A base count can take one, two or three draws, so a single missing
            // one would shift the meaning of all that follow.
            draws({0.0f});
            if (row == 1 && col == 2)
                draws({0.9f, 0.5f});
            else if (row == 6 && col == 3)
                draws({0.9f, 0.1f, 0.5f});
            else
                draws({0.0f});
            draws({0.0f});
        }
    }
    game.skill = 1;
    generateGalaxy(game);
    // Proves that generation used exactly the scripted numbers. A leftover would also become the
    // crash draw of the run below, ahead of its 0.9.
    ASSERT_EQ(io.random().queuedFractions(), 0u);
    // Skips the prompt, title, column numbers and top frame, leaving the eight rows and the bottom
    // frame. Each quadrant was given one star, yet the one with a single base reads 10 and not 11:
    // the starting record leaves the stars out.
    const auto lines = after(run({"1"}), 4);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "1 ║   0  10   0   0   0   0   0   0 ║");
    EXPECT_EQ(lines[5], "6 ║   0   0  20   0   0   0   0   0 ║");
    for (int row : {2, 3, 4, 5, 7, 8})
        EXPECT_EQ(lines[row - 1], std::to_string(row) + " ║   0   0   0   0   0   0   0   0 ║");
}

// ---- function 2: photon torpedo targeting data ----

TEST_F(LibraryComputerTest, TargetingDataForEachLiveKlingonInSlotOrder) {
    // Distances are printed in tenths of the sector count, so 4 sectors become .4. The energy of
    // 0.5 in slot 3 shows that anything above zero counts as live, and the empty slot 2 between
    // the others must not end the listing.
    placeKlingon(1, 8, 4, 200);   // straight toward row 8: course 7, 4 sectors
    placeKlingon(2, 1, 1, 0);     // destroyed: no lines
    placeKlingon(3, 4, 7, 0.5f);  // straight toward higher columns: course 1, 3 sectors
    const auto lines = run({"2"});
    const std::vector<std::string> expected = {
        "Computer command? 2",
        "",
        "Photon torpedo targetting data",
        "Direction= 7 ",
        "Distance= .4 ",
        "Direction= 1 ",
        "Distance= .3 ",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(LibraryComputerTest, TargetingDataWithoutKlingonsIsOnlyTheTitle) {
    // A negative energy counts as destroyed just like zero, so this slot yields no lines although
    // its position is filled in.
    game.klingons[2] = {5, 5, -3};
    const auto lines = run({"2"});
    EXPECT_EQ(lines, (std::vector<std::string>{"Computer command? 2", "",
                                               "Photon torpedo targetting data"}));
}

// ---- function 3: the range/direction calculator ----

struct CalculatorCase {
    const char* start;
    const char* target;
    // Holds only the result lines; the test adds the prompts with their echoed answers. Two equal
    // positions give a distance but no direction.
    std::vector<std::string> lines;
};

void PrintTo(const CalculatorCase& c, std::ostream* os) {
    testing::printFields(os, c.start, c.target);
}

class CalculatorTest : public LibraryComputerTest,
                       public ::testing::WithParamInterface<CalculatorCase> {};

TEST_P(CalculatorTest, DirectionAndDistanceBetweenTwoSectors) {
    const CalculatorCase& c = GetParam();
    const auto lines = run({"3", c.start, c.target});
    std::vector<std::string> expected = {
        "Computer command? 3",
        "Input starting coordinates: ? " + std::string(c.start),
        "Target sector coordinates : ? " + std::string(c.target),
    };
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines, expected);
}

// In the first overflow case with unequal sides, the row difference of 6E+38 is held at
// 3.402823E+38 and the column difference is 1E+38. The sum (A - C) + A is held at the same limit,
// so dividing by A gives 1 and the direction is 2. Without the limit it would be 1 + 11/6, about
// 2.83.
INSTANTIATE_TEST_SUITE_P(
    SignsAndSizes, CalculatorTest,
    ::testing::Values(
        CalculatorCase{"4,4", "4,4", {"Distance= 0 "}},
        // The four axes and the diagonal.
        CalculatorCase{"5,5", "5,8", {"Direction= 1 ", "Distance= .3 "}},
        CalculatorCase{"5,5", "2,5", {"Direction= 3 ", "Distance= .3 "}},
        CalculatorCase{"5,5", "5,1", {"Direction= 5 ", "Distance= .4 "}},
        CalculatorCase{"5,5", "8,5", {"Direction= 7 ", "Distance= .3 "}},
        CalculatorCase{"5,5", "4,6", {"Direction= 2 ", "Distance= .1414214 "}},
        // Both lines of each sign row: 1 + 7/4, 1 + 1/3, 7 + 5/3, 7 + 1/3, 3 + 7/4,
        // 3 + 1/4, 5 + 5/3, 5 + 1/4.
        CalculatorCase{"5,5", "1,6", {"Direction= 2.75 ", "Distance= .4123106 "}},
        CalculatorCase{"5,5", "4,8", {"Direction= 1.333333 ", "Distance= .3162278 "}},
        CalculatorCase{"5,5", "6,8", {"Direction= 8.666667 ", "Distance= .3162278 "}},
        CalculatorCase{"5,5", "8,6", {"Direction= 7.333333 ", "Distance= .3162278 "}},
        CalculatorCase{"5,5", "4,1", {"Direction= 4.75 ", "Distance= .4123106 "}},
        CalculatorCase{"5,5", "1,4", {"Direction= 3.25 ", "Distance= .4123106 "}},
        CalculatorCase{"5,5", "8,4", {"Direction= 6.666667 ", "Distance= .3162278 "}},
        CalculatorCase{"5,5", "6,1", {"Direction= 5.25 ", "Distance= .4123106 "}},
        // Three columns and four rows apart: 7 + 3/4, a tenth of 5.
        CalculatorCase{"1,1", "5,4", {"Direction= 7.75 ", "Distance= .5 "}},
        // An empty item counts as 0.
        CalculatorCase{"3,", "3,4", {"Direction= 1 ", "Distance= .4 "}},
        CalculatorCase{",", "-2,0", {"Direction= 3 ", "Distance= .2 "}},
        // Overflow is held at the largest float at each operation: differences, the
        // sum of (A - C) + A, the squares; sqrt(3.402823E+38) / 10 = 1.844674E+18.
        CalculatorCase{"3e38,-3e38", "-3e38,3e38", {"Direction= 2 ", "Distance= 1.844674E+18 "}},
        CalculatorCase{"3e38,3e38", "-3e38,-3e38", {"Direction= 4 ", "Distance= 1.844674E+18 "}},
        CalculatorCase{"3e38,0", "-3e38,1e38", {"Direction= 2 ", "Distance= 1.844674E+18 "}},
        CalculatorCase{"0,0", "0,1e20", {"Direction= 1 ", "Distance= 1.844674E+18 "}}));

// Three numbers are rejected like a single one. Only the rejected question is put again: after
// "1,2,3" the start 4,4 is kept, and the target 4,5 is one column away, hence direction 1 and
// distance .1.
TEST_F(LibraryComputerTest, CalculatorAsksAgainForALoneNumber) {
    const auto lines = run({"3", "4", "4,4", "1,2,3", "4,5"});
    const std::vector<std::string> expected = {
        "Computer command? 3",
        "Input starting coordinates: ? 4",
        "Recommencer depuis le début",
        "Input starting coordinates: ? 4,4",
        "Target sector coordinates : ? 1,2,3",
        "Recommencer depuis le début",
        "Target sector coordinates : ? 4,5",
        "Direction= 1 ",
        "Distance= .1 ",
    };
    EXPECT_EQ(lines, expected);
}

// ---- function 4: the Romulan finder ----

struct FinderCase {
    float row, col;
    // The four draws in the order they are consumed: r1 can raise the row, r2 lower it, r3 raise
    // the column and r4 lower it.
    float r1, r2, r3, r4;
    const char* line;
};

void PrintTo(const FinderCase& c, std::ostream* os) {
    testing::printFields(os, c.row, c.col, c.line);
}

class RomulanFinderTest : public LibraryComputerTest,
                          public ::testing::WithParamInterface<FinderCase> {};

// A draw of 0.5 or more counts as 1 and a smaller one as 0, so each coordinate moves by the
// difference of two such values. Five draws are expected: the crash chance and these four.
TEST_P(RomulanFinderTest, EstimateIsOffByAtMostOne) {
    const FinderCase& c = GetParam();
    game.romulanPresent = 1;
    game.romulanRow = c.row;
    game.romulanCol = c.col;
    draws({0.9f, c.r1, c.r2, c.r3, c.r4});
    answer({"4"});
    libraryComputer(game);
    EXPECT_EQ(transcriptLines(), (std::vector<std::string>{"Computer command? 4", c.line}));
    EXPECT_EQ(io.random().drawCount(), 5u);
}

// The first four cases set one draw to 0.5 to isolate its effect. In the fifth, 0.49 counts as 0
// and 0.99 as 1, so row 3 becomes 3 + 0 - 1 = 2 and column 5 becomes 5 + 1 - 0 = 6.
INSTANTIATE_TEST_SUITE_P(
    Draws, RomulanFinderTest,
    ::testing::Values(FinderCase{3, 5, 0.5f, 0, 0, 0, "The Romulan is near  4 , 5 "},
                      FinderCase{3, 5, 0, 0.5f, 0, 0, "The Romulan is near  2 , 5 "},
                      FinderCase{3, 5, 0, 0, 0.5f, 0, "The Romulan is near  3 , 6 "},
                      FinderCase{3, 5, 0, 0, 0, 0.5f, "The Romulan is near  3 , 4 "},
                      FinderCase{3, 5, 0.49f, 0.99f, 0.99f, 0.49f, "The Romulan is near  2 , 6 "},
                      // Not limited to the quadrant.
                      FinderCase{1, 8, 0, 0.5f, 0.5f, 0, "The Romulan is near  0 , 9 "},
                      FinderCase{8, 1, 0.7f, 0.2f, 0.3f, 0.6f, "The Romulan is near  9 , 0 "}));

// A valid position is left in place to show that the presence flag alone decides. Only the crash
// draw is taken, so no estimate is worked out.
TEST_F(LibraryComputerTest, RomulanFinderWithoutARomulan) {
    game.romulanPresent = 0;
    game.romulanRow = 3;
    game.romulanCol = 3;
    const auto lines = run({"4"});
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Computer command? 4", "No Romulan in this quadrant."}));
    EXPECT_EQ(io.random().drawCount(), 1u);
}

// ---- function 5: time left ----

TEST_F(LibraryComputerTest, TimeLeftIsTheWholeStardatesToTheLimit) {
    struct Case {
        float stardate;
        const char* line;
    };
    // Start 2500, length 40: floor(2540 - stardate).
    const Case cases[] = {
        {2500, "    Time left  40  stardates"},
        {2512.5f, "    Time left  27  stardates"},
        {2539.9f, "    Time left  0  stardates"},
    };
    for (const Case& c : cases) {
        // Without this, the second pass would also see the lines of the first, and the check for
        // exactly two lines would fail.
        clearTranscript();
        game.stardate = c.stardate;
        const auto lines = run({"5"});
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line) << c.stardate;
    }
}

// Uses all five functions one after another on a game that has a live Klingon and a Romulan, so
// that functions 2 and 4 take their full path and not the short one.
TEST_F(LibraryComputerTest, NoFunctionChangesTheGame) {
    placeKlingon(1, 2, 2, 150);
    game.romulanPresent = 1;
    game.romulanRow = 6;
    game.romulanCol = 6;
    game.galacticRecord(3, 3) = 104;
    // The copy is taken after the setup and before the first command, so the checks at the end
    // cover the five runs together.
    const GameState before = game;
    draws({0.9f});
    answer({"1"});
    libraryComputer(game);
    draws({0.9f});
    answer({"2"});
    libraryComputer(game);
    draws({0.9f});
    answer({"3", "1,1", "8,8"});
    libraryComputer(game);
    // The 0.9 must stay in front: it is the crash draw, and a crash would change the damage values
    // compared below. The other four go to the finder.
    draws({0.9f, 0.1f, 0.2f, 0.3f, 0.4f});
    answer({"4"});
    libraryComputer(game);
    draws({0.9f});
    answer({"5"});
    libraryComputer(game);
    EXPECT_EQ(game.stardate, before.stardate);
    EXPECT_EQ(game.energy, before.energy);
    EXPECT_EQ(game.shields, before.shields);
    EXPECT_EQ(game.torpedoes, before.torpedoes);
    EXPECT_EQ(game.damage, before.damage);
    EXPECT_EQ(game.klingons[1].energy, 150.0f);
    EXPECT_EQ(game.romulanRow, 6.0f);
    EXPECT_EQ(game.romulanCol, 6.0f);
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            EXPECT_EQ(game.galacticRecord(row, col), before.galacticRecord(row, col));
}

}  // namespace
}  // namespace quirdal::testing
