// The cells of a screen split into characters and colours, sixteen at a time where the
// processor can: every count, every byte a cell may hold, and nothing written past the end.
#include "engine/screen_cells.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quirdal {
namespace {

TEST(ScreenCells, EachCellSplitsIntoItsCharacterAndItsColours) {
    std::mt19937 random(3);
    for (std::size_t count = 0; count <= 100; ++count) {
        std::vector<unsigned char> cells(3 * count);
        for (unsigned char& byte : cells)
            byte = static_cast<unsigned char>(random());
        std::vector<std::uint8_t> characters(count + 1, 0xaa), colours(count + 1, 0xbb);
        splitCells(cells.data(), characters.data(), colours.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(characters[i], cells[3 * i]) << count << " cells, at " << i;
            // The foreground's byte, and the background's low four bits above it.
            ASSERT_EQ(colours[i],
                      static_cast<std::uint8_t>(cells[3 * i + 1] | (cells[3 * i + 2] & 15) << 4))
                << count << " cells, at " << i;
        }
        EXPECT_EQ(characters[count], 0xaa) << count;
        EXPECT_EQ(colours[count], 0xbb) << count;
    }
}

}  // namespace
}  // namespace quirdal
