#include "navigation/directions.h"

#include <array>
#include <string_view>

namespace quirdal {

namespace {
constexpr std::array<std::string_view, 8> diagram = {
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
}  // namespace

void showDirections(Game& g) {
    Console& io = g.io;
    io.normalColours();
    const int r = io.currentRow() - 1;
    for (int i = 0; i < static_cast<int>(diagram.size()); ++i) {
        const int row = r - 10 + i;
        if (row < 1) continue;  // too near the top: the rows that fit are drawn
        io.setCursor(row, 68);
        io.printLine(diagram[i]);
    }
    io.setCursor(r + 1, 1);
    io.normalColours();
}

}  // namespace quirdal
