/*
 * Plays a script back in the order it was added: addKey(2) makes pollKey answer None, None and
 * then Key, while the lines run out independently of the keys.
 */
#include "console/test_backend.h"

namespace quirdal {

KeyPoll ScriptedInput::pollKey(LineEditorHost&, const Question&) {
    ++keyPolls_;
    if (keys_.empty()) return KeyPoll::End;
    if (keys_.front() > 0) {
        --keys_.front();
        return KeyPoll::None;
    }
    keys_.pop_front();
    return KeyPoll::Key;
}

std::optional<std::string> ScriptedInput::readLine(LineEditorHost&, const Question&) {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

}  // namespace quirdal
