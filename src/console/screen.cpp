#include "console/screen.h"

#include <algorithm>

namespace quirdal {

Screen::Screen(OutputDevice& device) : device_(device) {}

void Screen::clear() {
    const Cell blank{' ', fg_, bg_};
    for (auto& line : cells_)
        line.fill(blank);
    row_ = 1;
    col_ = 1;
    device_.cleared(blank);
}

void Screen::setCursor(std::optional<int> row, std::optional<int> col) {
    const int toRow = std::clamp(row.value_or(row_), 1, textRows);
    const int toCol = std::clamp(col.value_or(col_), 1, screenCols);
    device_.cursorMoved(row_, col_, toRow, toCol);
    row_ = toRow;
    col_ = toCol;
}

void Screen::setColours(int foreground, int background) {
    fg_ = static_cast<unsigned char>(foreground & 15);
    bg_ = static_cast<unsigned char>(background & 15);
}

void Screen::put(unsigned char ch) {
    const Cell cell{ch, fg_, bg_};
    cells_[row_ - 1][col_ - 1] = cell;
    device_.put(row_, col_, cell);
    if (col_ < screenCols) {
        ++col_;
        return;
    }
    nextRow();
    device_.wrapped();
}

void Screen::endLine() {
    nextRow();
    device_.lineEnded();
}

void Screen::nextRow() {
    col_ = 1;
    if (row_ < textRows) {
        ++row_;
        return;
    }
    std::move(cells_.begin() + 1, cells_.begin() + textRows, cells_.begin());
    cells_[textRows - 1].fill(Cell{' ', fg_, bg_});
    device_.scrolled();
}

void Screen::eraseBack() {
    if (col_ > 1) {
        --col_;
    } else if (row_ > 1) {
        --row_;
        col_ = screenCols;
    } else {
        return;
    }
    const Cell blank{' ', fg_, bg_};
    cells_[row_ - 1][col_ - 1] = blank;
    device_.erased(row_, col_, blank);
}

std::string Screen::rowText(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row - 1])
        text += static_cast<char>(cell.ch);
    return text;
}

}  // namespace quirdal
