#include "platform/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "console/cp437.h"
#include "platform/descriptors.h"

namespace quirdal {

namespace {
constexpr unsigned repaintEvents =
    static_cast<unsigned>(TerminalEvent::Resume) | static_cast<unsigned>(TerminalEvent::Resize);

// The keys that stand for a signal, as a terminal's own line discipline would send it.
std::optional<TerminalEvent> signalledBy(KeyKind kind) {
    switch (kind) {
        case KeyKind::Interrupt:
            return TerminalEvent::Interrupt;
        case KeyKind::Quit:
            return TerminalEvent::Quit;
        case KeyKind::Suspend:
            return TerminalEvent::Suspend;
        default:
            return std::nullopt;
    }
}

const char* const hideCursor = "\x1b[?25l";
const char* const showCursor = "\x1b[?25h";

// A frame is sent early once it grows this large: far more than a whole screen, so only a
// very long answer echoed from a file ever reaches it.
constexpr std::size_t frameLimit = 256 * 1024;

// Appends `text` to `lines` in lines of at most `width` characters, broken between words; a
// word wider than that is cut where the width ends.
void wrapWords(const std::string& text, std::size_t width, std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        for (; word.size() > width; word.erase(0, width))
            lines.push_back(word.substr(0, width));
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
}

}  // namespace

TerminalOutput::TerminalOutput(TerminalSession& session) : session_(session) {
    begin();
}

std::string TerminalOutput::colourSequence(int foreground, int background) {
    const int fg = (foreground & 8) ? 90 + (foreground & 7) : 30 + (foreground & 7);
    const int bg = (background & 8) ? 100 + (background & 7) : 40 + (background & 7);
    return "\x1b[0;" + std::to_string(fg) + ';' + std::to_string(bg) + 'm';
}

// The game screen's frame: the scroll region (it homes the cursor) and the normal colours;
// or, in a window too small for it, the notice.
void TerminalOutput::begin() {
    startFrame();
    fg_ = bg_ = -1;
    row_ = col_ = 0;
    session_.screenStarted();
    const TerminalSize size = session_.size();
    noticeShown_ = size.rows < textRows || size.cols < screenCols;
    if (noticeShown_) {
        showSmallWindowNotice();
        return;
    }
    useColours(7, 0);
    frame_ += "\x1b[1;" + std::to_string(textRows) + 'r';
}

void TerminalOutput::startFrame() {
    if (frame_.empty()) frame_ = hideCursor;
}

void TerminalOutput::moveTo(int row, int col) {
    if (row == row_ && col == col_) return;
    frame_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
    row_ = row;
    col_ = col;
}

void TerminalOutput::useColours(int foreground, int background) {
    if (foreground == fg_ && background == bg_) return;
    frame_ += colourSequence(foreground, background);
    fg_ = foreground;
    bg_ = background;
}

void TerminalOutput::put(int row, int col, const Cell& cell) {
    shown_[row - 1][col - 1] = cell;
    blank_ = Cell{' ', cell.fg, cell.bg};
    if (!visible()) return;
    startFrame();
    paintCell(row, col, cell);
    if (frame_.size() >= frameLimit) {
        write(frame_);
        frame_.clear();
    }
}

// The model moved rows 2..24 up: a line feed at the bottom of the scroll region does the same.
void TerminalOutput::scrolled() {
    std::move(shown_.begin() + 1, shown_.begin() + textRows, shown_.begin());
    shown_[textRows - 1].fill(blank_);
    if (!visible()) return;
    startFrame();
    useColours(blank_.fg, blank_.bg);
    moveTo(textRows, 1);
    frame_ += '\n';
}

void TerminalOutput::cleared(const Cell& blank) {
    for (auto& line : shown_)
        line.fill(blank);
    blank_ = blank;
    if (!visible()) return;
    startFrame();
    useColours(blank.fg, blank.bg);
    frame_ += "\x1b[H\x1b[2J";
    row_ = col_ = 1;
}

void TerminalOutput::redraw(const ScreenCells& cells, int cursorRow, int cursorCol) {
    shown_ = cells;
    modelRow_ = cursorRow;
    modelCol_ = cursorCol;
    repaint();
}

// Everything again: the whole terminal blanked, then every cell of the game screen, each in
// its colours.
void TerminalOutput::repaint() {
    begin();
    if (!visible()) return;
    frame_ += "\x1b[H\x1b[2J";
    row_ = col_ = 1;
    for (int row = 1; row <= textRows; ++row)
        paintRow(row);
}

void TerminalOutput::paintRow(int row) {
    for (int col = 1; col <= screenCols; ++col)
        paintCell(row, col, shown_[row - 1][col - 1]);
}

void TerminalOutput::paintCell(int row, int col, const Cell& cell) {
    moveTo(row, col);
    useColours(cell.fg, cell.bg);
    appendUtf8(frame_, cp437ToUnicode(cell.ch));
    // In the terminal's last column the cursor waits to wrap: its place is not known.
    col_ = col < session_.size().cols ? col + 1 : 0;
}

std::vector<std::string> TerminalOutput::smallWindowNotice(TerminalSize size) {
    const std::string sentences[] = {
        "The game needs a window of at least " + std::to_string(screenCols) + " columns and " +
            std::to_string(textRows) + " rows.",
        "This one has " + std::to_string(size.cols) + " columns and " + std::to_string(size.rows) +
            " rows.",
        "Make it larger to play on.",
    };
    const auto width = static_cast<std::size_t>(std::max(1, size.cols));
    std::vector<std::string> lines;
    for (const std::string& sentence : sentences)
        wrapWords(sentence, width, lines);
    const auto rows = static_cast<std::size_t>(std::max(1, size.rows));
    if (lines.size() > rows) lines.resize(rows);
    return lines;
}

// The whole window blanked in the game's colours, the notice in its middle, the cursor
// hidden: the terminal shows nothing else until it is large enough again.
void TerminalOutput::showSmallWindowNotice() {
    const TerminalSize size = session_.size();
    useColours(7, 0);
    frame_ += "\x1b[r\x1b[H\x1b[2J";
    const std::vector<std::string> lines = smallWindowNotice(size);
    int row = std::max(1, (size.rows - static_cast<int>(lines.size())) / 2 + 1);
    for (const std::string& line : lines) {
        moveTo(row++, std::max(1, (size.cols - static_cast<int>(line.size())) / 2 + 1));
        frame_ += line;
    }
    row_ = col_ = 0;
}

void TerminalOutput::bell() {
    startFrame();
    frame_ += '\a';
}

void TerminalOutput::tone(int frequency, int ticks) {
    speaker_.tone(frequency, ticks);
}

void TerminalOutput::pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TerminalOutput::serviceEvents() {
    const unsigned events = session_.takeEvents();
    if (events == 0) return;
    if (events & endingEvents) {
        frame_.clear();
        throw ForcedEnd{exitStatusFor(events), "", false};
    }
    if (events & static_cast<unsigned>(TerminalEvent::Suspend)) {
        frame_.clear();
        session_.suspend();
        repaint();
    } else if (events & repaintEvents) {
        if (events & static_cast<unsigned>(TerminalEvent::Resume)) session_.reassertRawMode();
        session_.remeasure();
        repaint();
    }
}

void TerminalOutput::flush(int cursorRow, int cursorCol) {
    modelRow_ = cursorRow;
    modelCol_ = cursorCol;
    serviceEvents();
    if (frame_.empty() && (!visible() || (row_ == modelRow_ && col_ == modelCol_))) return;
    startFrame();
    if (visible()) {
        moveTo(modelRow_, modelCol_);
        frame_ += showCursor;
    }
    write(frame_);
    frame_.clear();
}

void TerminalOutput::write(const std::string& frame) {
    const int error = writeAll(session_.outputFd(), frame);
    if (error == 0) return;
    // A terminal refuses writes with EIO once its line has hung up.
    if (error == EIO) throw hangup();
    throw writeFailure("cannot write to the terminal", error);
}

namespace {

// The answer being typed, shown on the keyboard's own terminal beside a transcript. It is
// brought up to date only when the keyboard is about to wait, so that a line arriving whole
// (pasted, or sent at Enter by an editor's shell buffer) is never shown but by the
// transcript.
class AsideEcho final : public LineEditorHost {
  public:
    AsideEcho(int fd, LineEditorHost& game) : fd_(fd), game_(game) {}

    void echo(unsigned char ch) override { line_ += static_cast<char>(ch); }
    void eraseLast() override {
        if (!line_.empty()) line_.pop_back();
    }
    void ringBell() override { send("\a"); }
    void redrawScreen() override { game_.redrawScreen(); }
    void flushOutput() override {
        game_.flushOutput();
        show();
    }
    // Enter: the transcript shows the answer from here on.
    void takeBack() {
        line_.clear();
        show();
    }

  private:
    // The keyboard's terminal brought from what it shows to the line as it is now: back to
    // where the two part, then the rest of the line.
    void show() {
        std::size_t same = 0;
        while (same < shown_.size() && same < line_.size() && shown_[same] == line_[same])
            ++same;
        std::string change;
        for (std::size_t i = same; i < shown_.size(); ++i)
            change += "\b \b";
        for (std::size_t i = same; i < line_.size(); ++i)
            appendUtf8(change, cp437ToUnicode(static_cast<unsigned char>(line_[i])));
        send(change);
        shown_ = line_;
    }
    // What cannot be shown is only not shown: the answer itself is the transcript's.
    void send(const std::string& bytes) {
        if (fd_ >= 0 && !bytes.empty()) (void)writeAll(fd_, bytes);
    }

    int fd_;
    LineEditorHost& game_;
    std::string line_;
    std::string shown_;
};

}  // namespace

TerminalInput::TerminalInput(TerminalSession& session, int fd, Output output, int echoFd)
    : session_(session), fd_(fd), output_(output), echoFd_(echoFd) {}

void TerminalInput::settle(LineEditorHost& host) {
    host.flushOutput();
    if (output_ == Output::Transcript) actOnSignals();
}

// Beside a transcript: an ending gives the terminal back and leaves the shell a line of its
// own; a stop gives the terminal back until the program is continued.
void TerminalInput::actOnSignals() {
    const unsigned events = session_.takeEvents();
    if (events & endingEvents) {
        if (echoFd_ >= 0) (void)writeAll(echoFd_, "\n");
        throw ForcedEnd{exitStatusFor(events), "", false};
    }
    if (events & static_cast<unsigned>(TerminalEvent::Suspend)) {
        session_.suspend();
    } else if (events & static_cast<unsigned>(TerminalEvent::Resume)) {
        session_.reassertRawMode();
    }
}

TerminalInput::Next TerminalInput::nextKey(LineEditorHost& host,
                                           std::optional<Clock::time_point> deadline) {
    for (;;) {
        while (position_ < buffer_.size()) {
            const auto key = decoder_.feed(static_cast<unsigned char>(buffer_[position_++]));
            if (!key) continue;
            // Ctrl-C, Ctrl-\ and Ctrl-Z act as their signals would; the output acts on them.
            if (const auto event = signalledBy(key->kind)) {
                session_.post(*event);
                settle(host);
                continue;
            }
            return {Next::Status::Key, *key};
        }
        settle(host);

        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        if (decoder_.pending()) timeout = escapeMilliseconds;

        pollfd fds[2] = {{fd_, POLLIN, 0}, {session_.wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, session_.wakeFd() >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw readFailure(fd_, errno);
        }
        if (ready == 0) {
            if (auto key = decoder_.expire()) return {Next::Status::Key, *key};
            return {Next::Status::Quiet};
        }
        if (fds[1].revents & POLLIN) {
            session_.drainWake();
            settle(host);  // the output, or the keyboard, acts on what the signal asked
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) readKeys();
    }
}

// A keyboard's read waits for at least one byte, so nothing read means the line has hung
// up; Ctrl-D, the keyboard's own end of input, arrives as a key.
void TerminalInput::readKeys() {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n == 0 || (n < 0 && errno == EIO)) throw hangup();
    if (n < 0) throw readFailure(fd_, errno);
    buffer_.assign(bytes, static_cast<std::size_t>(n));
    position_ = 0;
}

KeyPoll TerminalInput::pollKey(LineEditorHost& host, const Question&) {
    std::optional<Clock::time_point> deadline;
    if (output_ == Output::GameScreen)
        deadline = Clock::now() + std::chrono::milliseconds(keyPollMilliseconds);
    for (;;) {
        const Next next = nextKey(host, deadline);
        if (next.status == Next::Status::Quiet) return KeyPoll::None;
        if (next.key.kind == KeyKind::EndOfInput) return KeyPoll::End;
        if (next.key.kind != KeyKind::Redraw) return KeyPoll::Key;
        host.redrawScreen();
    }
}

std::optional<std::string> TerminalInput::readLine(LineEditorHost& host, const Question&) {
    if (output_ == Output::GameScreen) return editLine(host);
    AsideEcho aside(echoFd_, host);
    std::optional<std::string> line = editLine(aside);
    aside.takeBack();
    return line;
}

std::optional<std::string> TerminalInput::editLine(LineEditorHost& host) {
    editor_.reset();
    for (;;) {
        const Next next = nextKey(host, std::nullopt);
        if (next.status == Next::Status::Quiet) continue;
        switch (editor_.apply(next.key, host)) {
            case LineEditor::Outcome::Editing:
                break;
            case LineEditor::Outcome::Done:
                return editor_.line();
            case LineEditor::Outcome::End:
                return std::nullopt;
        }
    }
}

}  // namespace quirdal
