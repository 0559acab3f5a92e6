#pragma once

#include <cstdint>
#include <vector>

#include "console/devices.h"
#include "console/screen.h"
#include "web/page.h"

namespace quirdal {

// A cell as the page takes it: its place (row * 80 + column, from 0) in the low 16 bits,
// the code page 437 byte above, and the colour byte (foreground | background << 4) on top.
constexpr std::uint32_t packCell(int row, int col, const Cell& cell) {
    return static_cast<std::uint32_t>((row - 1) * screenCols + (col - 1)) |
           static_cast<std::uint32_t>(cell.ch) << 16 |
           static_cast<std::uint32_t>(cell.fg | cell.bg << 4) << 24;
}

// The game screen in the page: each flush draws the cells that differ from what the page
// shows, in one update. The cells are read from the screen model itself (the one followed),
// so the page shows the model's every cell and colour, a scrolled-in row's blanks included.
// Tones and pauses wait without holding the page.
class DomScreen final : public OutputDevice {
  public:
    explicit DomScreen(Page& page) : page_(page) {}
    // The model each flush shows: the console's.
    void follow(const Screen& screen) { model_ = &screen; }

    void put(int, int, const Cell&) override {}
    void redraw(const ScreenCells& cells, int cursorRow, int cursorCol) override;
    void bell() override { page_.bell(); }
    void tone(int frequency, int ticks) override;
    void pause(int milliseconds) override;
    void flush(int cursorRow, int cursorCol) override;
    // Tones and pauses take 1/tempo of their time (a replay played faster or slower).
    void setTempo(double tempo) { tempo_ = tempo; }

    // The cells of `cells` the page does not show yet, packed, in order; the page is taken to
    // show them from then on.
    std::vector<std::uint32_t> changesTo(const ScreenCells& cells);

  private:
    void paint(const ScreenCells& cells, int cursorRow, int cursorCol);

    Page& page_;
    const Screen* model_ = nullptr;
    ScreenCells shown_{};
    // Nothing is drawn yet: the first update draws every cell.
    bool blank_ = true;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    double tempo_ = 1;
};

}  // namespace quirdal
