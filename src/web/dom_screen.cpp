#include "web/dom_screen.h"

#include <cmath>

namespace quirdal {

namespace {
// The clock the game's tones are counted in.
constexpr double ticksPerSecond = 18.2;
}  // namespace

std::vector<std::uint32_t> DomScreen::changesTo(const ScreenCells& cells) {
    std::vector<std::uint32_t> changes;
    for (int row = 1; row <= screenRows; ++row)
        for (int col = 1; col <= screenCols; ++col) {
            const Cell& cell = cells[row - 1][col - 1];
            Cell& shown = shown_[row - 1][col - 1];
            if (!blank_ && shown == cell) continue;
            shown = cell;
            changes.push_back(packCell(row, col, cell));
        }
    blank_ = false;
    return changes;
}

// A flush that changes nothing, the cursor where it was, leaves the page alone: the title's
// key wait flushes many times a second.
void DomScreen::paint(const ScreenCells& cells, int cursorRow, int cursorCol) {
    const std::vector<std::uint32_t> changes = changesTo(cells);
    if (changes.empty() && cursorRow == cursorRow_ && cursorCol == cursorCol_) return;
    cursorRow_ = cursorRow;
    cursorCol_ = cursorCol;
    page_.paint(changes, cursorRow, cursorCol);
}

void DomScreen::redraw(const ScreenCells& cells, int cursorRow, int cursorCol) {
    blank_ = true;
    paint(cells, cursorRow, cursorCol);
}

void DomScreen::flush(int cursorRow, int cursorCol) {
    if (model_) paint(model_->cells(), cursorRow, cursorCol);
}

void DomScreen::tone(int frequency, int ticks) {
    if (ticks <= 0) return;
    page_.tone(frequency, static_cast<int>(std::lround(ticks * 1000 / ticksPerSecond / tempo_)));
}

void DomScreen::pause(int milliseconds) {
    page_.sleep(static_cast<int>(std::lround(milliseconds / tempo_)));
}

}  // namespace quirdal
