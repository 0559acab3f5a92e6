// Whatever bytes a terminal sends, through the key decoder and the line editor onto the
// screen model: nothing crashes, no control byte or piece of an escape sequence reaches an
// answer or the screen, an answer never exceeds its limit, and the cursor stays on screen.
#include <cstdint>
#include <cstdlib>

#include "console/screen.h"
#include "platform/terminal_keys.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

class NullOutput final : public quirdal::OutputDevice {
  public:
    void put(int row, int col, const quirdal::Cell& cell) override {
        require(row >= 1 && row <= quirdal::textRows && col >= 1 && col <= quirdal::screenCols);
        require(cell.ch >= 32 && cell.ch != 127);
    }
};

class ScreenHost final : public quirdal::LineEditorHost {
  public:
    explicit ScreenHost(quirdal::Screen& screen) : screen_(screen) {}
    void echo(unsigned char ch) override { screen_.put(ch); }
    void eraseLast() override { screen_.eraseBack(); }
    void ringBell() override {}
    void redrawScreen() override {}
    void flushOutput() override {}

  private:
    quirdal::Screen& screen_;
};

void checkAnswer(const std::string& line) {
    require(line.size() <= quirdal::maxAnswerLength);
    for (unsigned char c : line)
        require(c >= 32 && c != 127);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullOutput output;
    quirdal::Screen screen(output);
    ScreenHost host(screen);
    quirdal::KeyDecoder decoder;
    quirdal::LineEditor editor;
    auto apply = [&](const quirdal::KeyEvent& key) {
        const auto outcome = editor.apply(key, host);
        checkAnswer(editor.line());
        if (outcome != quirdal::LineEditor::Outcome::Editing) {
            screen.endLine();
            editor.reset();
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        // A zero byte stands for the keyboard going quiet, so cut-short sequences are met too.
        if (data[i] == 0 && decoder.pending()) {
            if (auto key = decoder.expire()) apply(*key);
            continue;
        }
        if (auto key = decoder.feed(data[i])) apply(*key);
        require(screen.row() >= 1 && screen.row() <= quirdal::textRows);
        require(screen.col() >= 1 && screen.col() <= quirdal::screenCols);
    }
    return 0;
}
