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

const char* const hideCursor = "\x1b[?25l";
const char* const showCursor = "\x1b[?25h";

// A frame is sent early once it grows this large: far more than a whole screen, so only a
// very long answer echoed from a file ever reaches it.
constexpr std::size_t frameLimit = 256 * 1024;
}  // namespace

TerminalOutput::TerminalOutput(TerminalSession& session) : session_(session) {
    begin();
}

std::string TerminalOutput::colourSequence(int foreground, int background) {
    const int fg = (foreground & 8) ? 90 + (foreground & 7) : 30 + (foreground & 7);
    const int bg = (background & 8) ? 100 + (background & 7) : 40 + (background & 7);
    return "\x1b[0;" + std::to_string(fg) + ';' + std::to_string(bg) + 'm';
}

// The game screen's frame: the scroll region (it homes the cursor) and the normal colours.
void TerminalOutput::begin() {
    const TerminalSize size = session_.size();
    visibleRows_ = std::min(textRows, size.rows);
    visibleCols_ = std::min(screenCols, size.cols);
    startFrame();
    fg_ = bg_ = -1;
    useColours(7, 0);
    // A region needs two rows; a terminal of one row scrolls whole.
    if (visibleRows_ >= 2) frame_ += "\x1b[1;" + std::to_string(visibleRows_) + 'r';
    row_ = col_ = 0;
    session_.screenStarted();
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
    if (!visible(row, col)) return;
    startFrame();
    moveTo(row, col);
    useColours(cell.fg, cell.bg);
    appendUtf8(frame_, cp437ToUnicode(cell.ch));
    // In the terminal's last column the cursor waits to wrap: its place is not known.
    col_ = col < session_.size().cols ? col + 1 : 0;
    if (frame_.size() >= frameLimit) {
        write(frame_);
        frame_.clear();
    }
}

// The model moved rows 2..24 up: a line feed at the bottom of the scroll region does the same.
void TerminalOutput::scrolled() {
    std::move(shown_.begin() + 1, shown_.begin() + textRows, shown_.begin());
    shown_[textRows - 1].fill(blank_);
    startFrame();
    useColours(blank_.fg, blank_.bg);
    moveTo(visibleRows_, 1);
    frame_ += '\n';
    // A terminal shorter than the game screen scrolled a row into view that it never showed.
    if (visibleRows_ < textRows) paintRow(visibleRows_);
}

void TerminalOutput::cleared(const Cell& blank) {
    for (auto& line : shown_)
        line.fill(blank);
    blank_ = blank;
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

// Everything again: the whole terminal blanked, then every cell of the game screen that
// fits, each in its colours.
void TerminalOutput::repaint() {
    begin();
    frame_ += "\x1b[H\x1b[2J";
    row_ = col_ = 1;
    for (int row = 1; row <= visibleRows_; ++row)
        paintRow(row);
}

void TerminalOutput::paintRow(int row) {
    for (int col = 1; col <= visibleCols_; ++col) {
        const Cell& cell = shown_[row - 1][col - 1];
        moveTo(row, col);
        useColours(cell.fg, cell.bg);
        appendUtf8(frame_, cp437ToUnicode(cell.ch));
        col_ = col < session_.size().cols ? col + 1 : 0;
    }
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
    if (frame_.empty() && row_ == modelRow_ && col_ == modelCol_) return;
    startFrame();
    if (visible(modelRow_, modelCol_)) {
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

TerminalInput::TerminalInput(TerminalSession& session, int fd) : session_(session), fd_(fd) {}

TerminalInput::Next TerminalInput::nextKey(LineEditorHost& host,
                                           std::optional<Clock::time_point> deadline) {
    for (;;) {
        while (position_ < buffer_.size()) {
            const auto key = decoder_.feed(static_cast<unsigned char>(buffer_[position_++]));
            if (!key) continue;
            // Ctrl-C and Ctrl-Z act as their signals would; the output acts on them.
            if (key->kind == KeyKind::Interrupt || key->kind == KeyKind::Suspend) {
                session_.post(key->kind == KeyKind::Interrupt ? TerminalEvent::Interrupt
                                                              : TerminalEvent::Suspend);
                host.flushOutput();
                continue;
            }
            return {Next::Status::Key, *key};
        }
        host.flushOutput();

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
            host.flushOutput();  // the output acts on what the signal asked
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) readKeys();
    }
}

// In raw mode a read waits for at least one byte, so nothing read means the line has hung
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

KeyPoll TerminalInput::pollKey(LineEditorHost& host) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(keyPollMilliseconds);
    for (;;) {
        const Next next = nextKey(host, deadline);
        if (next.status == Next::Status::Quiet) return KeyPoll::None;
        if (next.key.kind == KeyKind::EndOfInput) return KeyPoll::End;
        if (next.key.kind != KeyKind::Redraw) return KeyPoll::Key;
        host.redrawScreen();
    }
}

std::optional<std::string> TerminalInput::readLine(LineEditorHost& host) {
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
