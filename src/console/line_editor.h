#pragma once

#include <string>

#include "console/devices.h"
#include "console/input_rules.h"

namespace quirdal {

// What one key means to the game, whatever keyboard it came from.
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
