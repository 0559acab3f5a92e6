#include "console/voyage_check.h"

#include <gtest/gtest.h>

#include "console/test_backend.h"

namespace quirdal {
namespace {

// Whatever differs where a voyage stands changes its check, in either form: any one cell's
// character or colour, the cursor, the colours in force, the random generator's state.
TEST(VoyageCheck, AnyChangeOfWhereTheVoyageStandsChangesItsCheck) {
    for (const CheckForm form : {CheckForm::Serial, CheckForm::Lanes}) {
        SCOPED_TRACE(form == CheckForm::Serial ? "serial" : "lanes");
        RecordingOutput output;
        Screen screen(output);
        RandomGenerator random;
        const std::uint32_t blank = voyageCheck(screen, random, form);
        int changed = 0, cells = 0;
        for (int row = 1; row <= screenRows; ++row) {
            for (int col = 1; col <= screenCols; ++col) {
                for (int field = 0; field < 3; ++field) {
                    Screen other(output);
                    other.setColours(field == 1 ? 3 : 7, field == 2 ? 1 : 0);
                    other.setCursor(row, col);
                    other.put(field == 0 ? 'x' : ' ');
                    other.setColours(7, 0);
                    other.setCursor(1, 1);
                    changed += voyageCheck(other, random, form) != blank;
                    ++cells;
                }
            }
        }
        EXPECT_EQ(changed, cells);
        Screen moved(output);
        moved.setCursor(2, 1);
        EXPECT_NE(voyageCheck(moved, random, form), blank);
        Screen coloured(output);
        coloured.setColours(2, 0);
        EXPECT_NE(voyageCheck(coloured, random, form), blank);
        RandomGenerator drawn;
        drawn.nextFraction();
        EXPECT_NE(voyageCheck(screen, drawn, form), blank);
    }
}

// The two forms are two sums: a journal read in the other form than it was written does
// not replay.
TEST(VoyageCheck, TheFormsSumTheSameScreenDifferently) {
    RecordingOutput output;
    Screen screen(output);
    screen.putText("Command? ");
    RandomGenerator random;
    EXPECT_NE(voyageCheck(screen, random, CheckForm::Serial),
              voyageCheck(screen, random, CheckForm::Lanes));
}

}  // namespace
}  // namespace quirdal
