#pragma once

#include "console/devices.h"

namespace quirdal {

// The 25 x 80 screen model every backend shares: cells, colours, the cursor, wrapping at
// column 80 and scrolling of the text area. Each change is passed to the output device.
class Screen {
  public:
    explicit Screen(OutputDevice& device);

    void clear();
    void setCursor(std::optional<int> row, std::optional<int> col);
    void setColours(int foreground, int background);
    void put(unsigned char ch);
    void endLine();
    // Takes back the character before the cursor (the line editor's Backspace).
    void eraseBack();

    int row() const { return row_; }
    int col() const { return col_; }
    const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
    const ScreenCells& cells() const { return cells_; }
    unsigned char foreground() const { return fg_; }
    unsigned char background() const { return bg_; }
    // The text of one row as code page 437 bytes, trailing blanks kept.
    std::string rowText(int row) const;

  private:
    void nextRow();

    OutputDevice& device_;
    ScreenCells cells_{};
    int row_ = 1;
    int col_ = 1;
    unsigned char fg_ = 7;
    unsigned char bg_ = 0;
};

}  // namespace quirdal
