#pragma once

#include <optional>
#include <string>

#include "console/devices.h"
#include "console/input_rules.h"

namespace quirdal {

// What one key of a raw-mode keyboard means to the game.
enum class KeyKind {
    Text,        // a character code page 437 holds (in `ch`)
    Enter,       // CR or LF (an LF right after a CR is the same Enter)
    Backspace,   // DEL or Ctrl-H
    EraseLine,   // Ctrl-U: the whole answer typed so far
    EraseWord,   // Ctrl-W: the last word, and the blanks after it
    EndOfInput,  // Ctrl-D
    Redraw,      // Ctrl-L
    Interrupt,   // Ctrl-C
    Quit,        // Ctrl-\ (as SIGQUIT)
    Suspend,     // Ctrl-Z
    Ignored,     // any other control key, escape sequence or character the code page lacks
};

struct KeyEvent {
    KeyKind kind = KeyKind::Ignored;
    unsigned char ch = 0;
    bool operator==(const KeyEvent&) const = default;
};

// Turns the bytes a terminal sends into keys: UTF-8 characters, control keys and whole
// escape sequences (CSI, SS3, Alt-prefixed keys), so that no part of an arrow or function
// key can ever reach an answer.
class KeyDecoder {
  public:
    // Takes one byte; returns the key it completes, if any.
    std::optional<KeyEvent> feed(unsigned char byte);
    // True while a sequence is begun and not yet complete.
    bool pending() const { return state_ != State::Ground; }
    // The keyboard went quiet in the middle of a sequence: what was begun counts as one key
    // (a lone Escape, or a sequence cut short), which is ignored.
    std::optional<KeyEvent> expire();

  private:
    enum class State { Ground, Escape, Csi, Ss3, Utf8 };
    std::optional<KeyEvent> ground(unsigned char byte);

    State state_ = State::Ground;
    std::string sequence_;
    std::size_t utf8Length_ = 0;
    bool afterCr_ = false;
};

// The game's own line editor: keys in, the answer line out, every change shown through the
// host (echo, erase, bell, redraw). It takes no more than the longest answer the input rules
// allow; a further key rings the bell.
class LineEditor {
  public:
    enum class Outcome { Editing, Done, End };

    // Applies one key. Interrupt, Quit and Suspend are the caller's: here they change nothing.
    Outcome apply(const KeyEvent& key, LineEditorHost& host);
    const std::string& line() const { return line_; }
    void reset() { line_.clear(); }

  private:
    void takeBackLast(LineEditorHost& host);
    void takeBackWord(LineEditorHost& host);

    std::string line_;
};

}  // namespace quirdal
