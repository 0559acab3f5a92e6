/*
 * Checks the long range scan, which prints the codes of the quadrant the ship is in and its eight
 * neighbours in a box and copies them into the galactic record. The tests fill the galaxy and the
 * record with different values, run the scan, and then compare the transcript, the screen and both
 * grids. Failed sensors stop the scan before the box; a failed computer still lets it print but
 * keeps the record as it was. A scan that succeeds takes no random draws.
 */
#include "systems/long_range_scan.h"

#include <string>
#include <vector>

#include "support/case_printer.h"
#include "support/game_fixture.h"

namespace quirdal::testing {
namespace {

// Nineteen characters lie between the corners: a value field of four, two of seven and a closing
// blank. The value lines in the expected texts must keep this width.
const std::string topFrame = "╔═══════════════════╗";
const std::string bottomFrame = "╚═══════════════════╝";

class LongRangeScanTest : public GameFixture {
  protected:
    // Returns what has been printed since the records were last cleared, so a second scan in one
    // test needs output.clearRecords() first. Unless setQuadrant is called, the scan is centred on
    // the fixture's quadrant 4,4.
    std::vector<std::string> scan() {
        longRangeScan(game);
        return transcriptLines();
    }
    void setQuadrant(float row, float col) {
        game.quadrantRow = row;
        game.quadrantCol = col;
    }
};

// The two Greek letters follow the row and the column, the third and the sixth here. Unequal
// numbers are used so that swapping them would show. Each number is printed with a blank on either
// side.
TEST_F(LongRangeScanTest, HeaderNamesTheQuadrantWithBlankedNumbers) {
    setQuadrant(3, 6);
    const auto lines = scan();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Long range scan for Gamma Zeta( 3   6 )");
}

TEST_F(LongRangeScanTest, BoxShowsTheNineQuadrantsAndRecordsThem) {
    const float codes[3][3] = {{215, 3, 10}, {0, 101, 7}, {320, 0, 12}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            game.galaxy(3 + r, 3 + c) = codes[r][c];
    // Quadrants outside the 3 x 3 block are neither shown nor recorded.
    game.galaxy(2, 2) = 111;
    game.galaxy(6, 6) = 222;
    // 999 is none of the codes used here, so any write to the record is visible, even one of 0.
    // That matters because two of the nine scanned quadrants hold 0 and must be recorded as well.
    game.galacticRecord.fill(999);

    const auto lines = scan();
    const std::vector<std::string> expected = {
        "Long range scan for Delta Delta( 4   4 )",
        topFrame,
        "║ 215      3     10 ║",
        "║   0    101      7 ║",
        "║ 320      0     12 ║",
        bottomFrame,
    };
    EXPECT_EQ(lines, expected);
    // The frame is code page 437's double-line set, 21 characters wide on the screen.
    EXPECT_EQ(io.screen().rowText(2).substr(0, 22), "\xC9" + std::string(19, '\xCD') + "\xBB ");
    EXPECT_EQ(io.screen().rowText(6).substr(0, 22), "\xC8" + std::string(19, '\xCD') + "\xBC ");
    EXPECT_EQ(io.screen().rowText(4).substr(0, 22), "\xBA   0    101      7 \xBA ");

    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            const bool scanned = row >= 3 && row <= 5 && col >= 3 && col <= 5;
            const float want = scanned ? codes[row - 3][col - 3] : 999.0f;
            EXPECT_EQ(game.galacticRecord(row, col), want) << row << "," << col;
        }
    }
    EXPECT_EQ(io.random().drawCount(), 0u);
}

TEST_F(LongRangeScanTest, NormalColoursAreSelectedAfterTheTopOfTheBox) {
    // Starts in the bright colours to make the switch visible: the header and the top frame keep
    // the colour that was active, and the scan selects the normal one before the first value line.
    io.highlightColours();
    scan();
    EXPECT_EQ(io.screen().at(1, 1).fg, 15);  // header
    EXPECT_EQ(io.screen().at(2, 1).fg, 15);  // top of the box
    EXPECT_EQ(io.screen().at(3, 1).fg, 7);
    EXPECT_EQ(io.screen().at(6, 1).fg, 7);
    EXPECT_EQ(io.screen().foreground(), 7);
}

struct EdgeCase {
    float row, col;
    // A 0 in these lines stands for a position outside the galaxy, since the quadrants inside were
    // all given codes other than zero.
    std::vector<std::string> rows;  // the three value lines
    // The in-galaxy quadrants with their codes; nothing else may be recorded.
    std::vector<std::vector<int>> recorded;  // {row, col, code}
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    testing::printFields(os, c.row, c.col);
}

class LongRangeScanEdgeTest : public LongRangeScanTest,
                              public ::testing::WithParamInterface<EdgeCase> {};

// Fills the record with -7, which no case uses as a code. A write of the displayed 0 to a wrong
// cell inside the grid would therefore be noticed.
TEST_P(LongRangeScanEdgeTest, PositionsOutsideTheGalaxyShowZeroAndRecordNothing) {
    const EdgeCase& c = GetParam();
    game.galacticRecord.fill(-7);
    for (const auto& q : c.recorded)
        game.galaxy(q[0], q[1]) = static_cast<float>(q[2]);
    setQuadrant(c.row, c.col);
    const auto lines = scan();
    // Must hold before the iterator range below is built, because that range reaches up to the
    // fifth line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], topFrame);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 5), c.rows);
    EXPECT_EQ(lines[5], bottomFrame);
    int changed = 0;
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            if (game.galacticRecord(row, col) != -7.0f) ++changed;
    // The count and the loop below belong together: the loop proves that the right cells received
    // their codes, and the count that no other cell changed.
    EXPECT_EQ(changed, static_cast<int>(c.recorded.size()));
    for (const auto& q : c.recorded)
        EXPECT_EQ(game.galacticRecord(q[0], q[1]), static_cast<float>(q[2])) << q[0] << "," << q[1];
}

// A corner leaves four of the nine positions inside the galaxy and an edge leaves six, which is
// the number of record entries each case lists.
INSTANTIATE_TEST_SUITE_P(
    Corners, LongRangeScanEdgeTest,
    ::testing::Values(
        // Top left: the top line and the left column lie outside.
        EdgeCase{1,
                 1,
                 {"║   0      0      0 ║", "║   0      5     17 ║", "║   0    230      1 ║"},
                 {{1, 1, 5}, {1, 2, 17}, {2, 1, 230}, {2, 2, 1}}},
        // Bottom right: the bottom line and the right column lie outside.
        EdgeCase{8,
                 8,
                 {"║   9    104      0 ║", "║  31      4      0 ║", "║   0      0      0 ║"},
                 {{7, 7, 9}, {7, 8, 104}, {8, 7, 31}, {8, 8, 4}}},
        // Top edge only.
        EdgeCase{1,
                 5,
                 {"║   0      0      0 ║", "║   6      2      8 ║", "║ 100     11    300 ║"},
                 {{1, 4, 6}, {1, 5, 2}, {1, 6, 8}, {2, 4, 100}, {2, 5, 11}, {2, 6, 300}}}));

TEST_F(LongRangeScanTest, ComputerOutShowsTheBoxButRecordsNothing) {
    game.damage[device::computer] = -0.5f;
    game.galaxy(4, 4) = 3;
    game.galaxy(5, 3) = 215;
    game.galacticRecord.fill(0);
    // Differs from the 215 in the galaxy, so the test can tell an old entry that was kept from one
    // that was refreshed. The box still shows 215.
    game.galacticRecord(5, 3) = 10;

    const auto lines = scan();
    const std::vector<std::string> expected = {
        "Long range scan for Delta Delta( 4   4 )",
        topFrame,
        "║   0      0      0 ║",
        "║   0      3      0 ║",
        "║ 215      0      0 ║",
        bottomFrame,
        "Scan not recorded.",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(game.galacticRecord(4, 4), 0.0f);
    EXPECT_EQ(game.galacticRecord(5, 3), 10.0f);
    // Highlighted, with the two-beep cue, and normal colours again afterwards.
    EXPECT_EQ(io.screen().at(6, 1).fg, 7);
    // Row 7 is the message under the box. Only this line is bright; the bottom frame above it was
    // already printed in the normal colour.
    EXPECT_EQ(io.screen().at(7, 1).fg, 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(output.tones().size(), 2u);
    // These two draws go with the two tones of the message, as a scan that is recorded takes none.
    EXPECT_EQ(io.random().drawCount(), 2u);
}

class LongRangeScanSensorsOutTest : public LongRangeScanTest,
                                    public ::testing::WithParamInterface<float> {};

// With both devices out, the sensor message is the only line, so the sensors are tested first and
// the computer's notice is never reached. The code 7 set for the ship's own quadrant would show up
// in the record if the scan went on regardless.
TEST_P(LongRangeScanSensorsOutTest, RefusesWhateverTheComputerDoes) {
    game.damage[device::longRangeSensors] = -1.2f;
    game.damage[device::computer] = GetParam();
    game.galaxy(4, 4) = 7;
    const auto lines = scan();
    EXPECT_EQ(lines, std::vector<std::string>{"Long Range Sensors not working."});
    EXPECT_EQ(io.screen().at(1, 1).fg, 15);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(output.tones().size(), 2u);
    EXPECT_EQ(game.galacticRecord(4, 4), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ComputerWorkingOrOut, LongRangeScanSensorsOutTest,
                         ::testing::Values(0.0f, -0.5f));

// The literal values for stardate, energy and shields cover both scans, while the comparisons with
// the copy cover the second one only.
TEST_F(LongRangeScanTest, ScanningTwiceGivesTheSameBoxAndChangesNothingElse) {
    game.galaxy(3, 4) = 204;
    game.galaxy(4, 5) = 6;
    game.stardate = 2512.5f;
    game.energy = 1234.5f;
    game.shields = 321;
    longRangeScan(game);
    const auto first = transcriptLines();
    // Taken after the first scan because that one is expected to change the record; the second
    // must then find nothing left to change.
    const GameState before = game;
    output.clearRecords();
    longRangeScan(game);
    EXPECT_EQ(transcriptLines(), first);
    EXPECT_EQ(game.stardate, 2512.5f);
    EXPECT_EQ(game.energy, 1234.5f);
    EXPECT_EQ(game.shields, 321.0f);
    EXPECT_EQ(game.torpedoes, before.torpedoes);
    EXPECT_EQ(game.damage, before.damage);
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            EXPECT_EQ(game.galaxy(row, col), before.galaxy(row, col));
            EXPECT_EQ(game.galacticRecord(row, col), before.galacticRecord(row, col));
        }
    }
    EXPECT_EQ(game.galacticRecord(3, 4), 204.0f);
    EXPECT_EQ(io.random().drawCount(), 0u);
}

}  // namespace
}  // namespace quirdal::testing
