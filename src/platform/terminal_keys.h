#pragma once

#include <optional>
#include <string>

#include "console/line_editor.h"

namespace quirdal {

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

}  // namespace quirdal
