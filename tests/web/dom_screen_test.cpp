#include "web/dom_screen.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/test_backend.h"
#include "web/web_fixture.h"

namespace quirdal {
namespace {

using testing::FakePage;

std::pair<unsigned char, unsigned char> shownAs(unsigned char ch, unsigned char colour) {
    return {ch, colour};
}

struct ScreenOnPage {
    FakePage page;
    DomScreen screen{page};
    ScriptedInput input;
    Console io{screen, input};
    ScreenOnPage() { screen.follow(io.screen()); }
};

TEST(DomScreen, DrawsEveryCellFirstThenOnlyTheCellsThatChanged) {
    ScreenOnPage s;
    s.io.flush();
    ASSERT_EQ(s.page.paints, std::vector<std::size_t>{screenRows * screenCols});
    EXPECT_EQ(s.page.cell(25, 80), shownAs(' ', 0x07));

    s.io.setCursor(3, 5);
    s.io.setColours(14, 1);
    s.io.printText("AB");
    s.io.flush();
    ASSERT_EQ(s.page.paints.size(), 2u);
    EXPECT_EQ(s.page.paints[1], 2u);
    // Row 3, column 5 is cell 2 * 80 + 4; yellow (14) on blue (1) is 0x1e.
    EXPECT_EQ(s.page.shown.cells[164], 164u | 'A' << 16 | 0x1Eu << 24);
    EXPECT_EQ(s.page.shown.cells[165], 165u | 'B' << 16 | 0x1Eu << 24);
    EXPECT_EQ(s.page.shown.cursorRow, 3);
    EXPECT_EQ(s.page.shown.cursorCol, 7);
}

// The row a scroll brings in is blank in the colours set when it scrolled, whatever the
// colours of the last text written.
TEST(DomScreen, ShowsTheRowAScrollBringsInInTheModelsColours) {
    ScreenOnPage s;
    s.io.setCursor(24, 1);
    s.io.setColours(15, 0);
    s.io.printText("last");
    s.io.setColours(2, 4);
    s.io.endLine();
    s.io.flush();
    EXPECT_EQ(s.page.rowText(23), "last");
    EXPECT_EQ(s.page.cell(23, 1), shownAs('l', 0x0F));
    for (int col = 1; col <= screenCols; ++col)
        ASSERT_EQ(s.page.cell(24, col), shownAs(' ', 0x42)) << "column " << col;
}

TEST(DomScreen, LeavesThePageAloneWhenNothingChanged) {
    ScreenOnPage s;
    s.io.flush();
    s.io.flush();
    EXPECT_EQ(s.page.paints.size(), 1u);
    s.io.setCursor(10, 10);
    s.io.flush();
    ASSERT_EQ(s.page.paints.size(), 2u);
    EXPECT_EQ(s.page.paints[1], 0u);
    EXPECT_EQ(s.page.shown.cursorRow, 10);
}

// A tone lasts its ticks of 1/18.2 s, a pause its milliseconds, both at the replay's tempo.
TEST(DomScreen, TonesAndPausesLastTheirTimeAtTheTempo) {
    struct Case {
        double tempo;
        int ticks;
        int toneMilliseconds;
        int pause;
        int pauseMilliseconds;
    };
    const Case cases[] = {
        {1, 1, 55, 200, 200},
        {2, 2, 55, 200, 100},
        {0.5, 1, 110, 80, 160},
        {1, 20, 1099, 0, 0},
    };
    for (const Case& c : cases) {
        FakePage page;
        DomScreen screen(page);
        screen.setTempo(c.tempo);
        screen.tone(440, c.ticks);
        screen.pause(c.pause);
        EXPECT_EQ(page.tones, (std::vector<std::pair<int, int>>{{440, c.toneMilliseconds}}))
            << "tempo " << c.tempo << ", " << c.ticks << " ticks";
        EXPECT_EQ(page.sleeps, std::vector<int>{c.pauseMilliseconds}) << "tempo " << c.tempo;
    }
}

}  // namespace
}  // namespace quirdal
