#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/devices.h"
#include "platform/speaker.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_session.h"

namespace quirdal {

// The game screen on a real terminal: the top 24 rows and 80 columns, with rows 1..24 as
// the terminal's scroll region, so a larger terminal shows the same game. The terminal
// follows the screen model cell by cell (the program wraps at column 80 itself); output is
// gathered into one frame, drawn with the cursor hidden, and sent in one write at flush.
// Signals recorded by the session are acted on at flush, the point before every wait.
class TerminalOutput : public OutputDevice {
  public:
    explicit TerminalOutput(TerminalSession& session);

    void put(int row, int col, const Cell& cell) override;
    void scrolled() override;
    void cleared(const Cell& blank) override;
    void redraw(const ScreenCells& cells, int cursorRow, int cursorCol) override;
    void bell() override;
    void tone(int frequency, int ticks) override;
    void pause(int milliseconds) override;
    void flush(int cursorRow, int cursorCol) override;

    // The colour selection for a cell: the game's 16 colours as the terminal's own (7 grey
    // is 37, 15 bright white is 97; backgrounds 40..47 and 100..107).
    static std::string colourSequence(int foreground, int background);

  protected:
    // Sends one frame to the terminal.
    virtual void write(const std::string& frame);

  private:
    void begin();
    void startFrame();
    void moveTo(int row, int col);
    void useColours(int foreground, int background);
    void repaint();
    void paintRow(int row);
    void serviceEvents();
    bool visible(int row, int col) const { return row <= visibleRows_ && col <= visibleCols_; }

    TerminalSession& session_;
    Speaker speaker_;
    // What the terminal shows, cell for cell as the model has it, so that a resize or a
    // resume can be redrawn wherever it is noticed.
    ScreenCells shown_{};
    std::string frame_;
    // The terminal's cursor and colours as last set; 0 / -1 when not known.
    int row_ = 0;
    int col_ = 0;
    int fg_ = -1;
    int bg_ = -1;
    Cell blank_{};
    int modelRow_ = 1;
    int modelCol_ = 1;
    int visibleRows_ = textRows;
    int visibleCols_ = screenCols;
};

// The keyboard of a real terminal in raw mode, with the game's own line editor.
class TerminalInput final : public InputDevice {
  public:
    TerminalInput(TerminalSession& session, int fd);

    // Waits at most a few hundredths of a second, so the title screen's number keeps
    // changing while the process sleeps.
    KeyPoll pollKey(LineEditorHost& host) override;
    std::optional<std::string> readLine(LineEditorHost& host) override;
    bool echoesWhileTyping() const override { return true; }

    static constexpr int keyPollMilliseconds = 30;
    // How long the rest of an escape sequence may take to arrive before what came is
    // taken as a lone Escape key.
    static constexpr int escapeMilliseconds = 50;

  private:
    using Clock = std::chrono::steady_clock;
    struct Next {
        enum class Status { Key, Quiet } status;
        KeyEvent key{};
    };
    // The next key; Quiet when the deadline passed first. A hangup or a failed read ends
    // the program.
    Next nextKey(LineEditorHost& host, std::optional<Clock::time_point> deadline);
    void readKeys();

    TerminalSession& session_;
    int fd_;
    KeyDecoder decoder_;
    LineEditor editor_;
    std::string buffer_;
    std::size_t position_ = 0;
};

}  // namespace quirdal
