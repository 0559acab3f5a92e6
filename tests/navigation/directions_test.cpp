#include "navigation/directions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

// The compass as code page 437 bytes, top to bottom.
const std::vector<std::string> compass = {
    "Directions",
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA 4 3 2 \xBA",
    "\xBA  \\\xBA/  \xBA",
    "\xBA 5\xCD\xCE\xCD"
    "1 \xBA",
    "\xBA  /\xBA\\  \xBA",
    "\xBA 6 7 8 \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};
// The same as the player reads it.
const std::vector<std::string> compassUtf8 = {
    "Directions", "╔═══════╗",  "║ 4 3 2 ║", "║  \\║/  ║",
    "║ 5═╬═1 ║",  "║  /║\\  ║", "║ 6 7 8 ║", "╚═══════╝",
};

class DirectionsTest : public CueFixture {
  protected:
    void printLines(int from, int to) {
        for (int i = from; i <= to; ++i)
            io.printLine("line " + std::to_string(i));
    }
    // The compass stands in rows top..top + 7 from column 68, blanks to its right.
    void expectCompassAt(int top) {
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(::testing::Message() << "compass row " << i);
            const int width = static_cast<int>(compass[i].size());
            EXPECT_EQ(screenText(top + i, 68, 67 + width), compass[i]);
            EXPECT_EQ(screenText(top + i, 68 + width, 80), std::string(13 - width, ' '));
        }
    }
};

TEST_F(DirectionsTest, DrawnAboveTheCursorRowFromColumn68) {
    printLines(1, 15);  // the cursor is at row 16, so R = 15
    io.highlightColours();
    const std::size_t before = transcript().size();
    showDirections(game);
    expectCompassAt(5);
    // The text already on those rows is left alone.
    EXPECT_EQ(screenText(5, 1, 67), "line 5" + std::string(61, ' '));
    EXPECT_EQ(screenText(12, 1, 7), "line 12");
    EXPECT_EQ(screenText(4, 68, 80), std::string(13, ' '));
    EXPECT_EQ(screenText(13, 68, 80), std::string(13, ' '));
    EXPECT_EQ(io.currentRow(), 16);
    EXPECT_EQ(io.currentCol(), 1);
    EXPECT_EQ(io.screen().at(5, 68).fg, 7);
    EXPECT_EQ(io.screen().foreground(), 7);
    EXPECT_EQ(drawCount(), 0u);

    std::string expected;
    for (const std::string& line : compassUtf8)
        expected += std::string(67, ' ') + line + "\n";
    EXPECT_EQ(transcript().substr(before), expected);
}

TEST_F(DirectionsTest, RedrawnAtEveryCallBelowTheLastTypedLine) {
    printLines(1, 15);
    showDirections(game);
    io.printLine("Course (1-9):? 12");
    showDirections(game);
    expectCompassAt(6);
    EXPECT_EQ(io.currentRow(), 17);
    EXPECT_EQ(screenText(5, 68, 77), "Directions");  // the first drawing stays above
    const std::string t = transcript();
    EXPECT_NE(t.find("Directions"), t.rfind("Directions"));
}

TEST_F(DirectionsTest, FollowsTheCursorOnAScrolledScreen) {
    printLines(1, 30);  // the screen has scrolled: row 23 holds line 30
    ASSERT_EQ(io.currentRow(), 24);
    showDirections(game);
    expectCompassAt(13);
    EXPECT_EQ(screenText(13, 1, 7), "line 20");
    EXPECT_EQ(screenText(20, 1, 7), "line 27");
    EXPECT_EQ(screenText(23, 1, 7), "line 30");
    EXPECT_EQ(io.currentRow(), 24);
    EXPECT_EQ(io.currentCol(), 1);
}

TEST_F(DirectionsTest, NearTheTopOnlyTheRowsThatFitAreDrawn) {
    printLines(1, 4);  // R = 4: the compass would start at row -6
    showDirections(game);
    EXPECT_EQ(screenText(1, 68, 76), compass[7]);
    EXPECT_EQ(screenText(1, 1, 6), "line 1");
    EXPECT_EQ(screenText(2, 68, 80), std::string(13, ' '));
    EXPECT_EQ(io.currentRow(), 5);
    EXPECT_EQ(io.currentCol(), 1);
}

}  // namespace
}  // namespace quirdal::testing
