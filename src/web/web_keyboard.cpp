#include "web/web_keyboard.h"

#include <algorithm>

#include "console/cp437.h"

namespace quirdal {

KeyEvent keyOf(int code) {
    switch (code) {
        case 3:
            return {KeyKind::Interrupt, 0};
        case 4:
            return {KeyKind::EndOfInput, 0};
        case 8:
            return {KeyKind::Backspace, 0};
        case 12:
            return {KeyKind::Redraw, 0};
        case 13:
            return {KeyKind::Enter, 0};
        case 21:
            return {KeyKind::EraseLine, 0};
        case 23:
            return {KeyKind::EraseWord, 0};
        default:
            break;
    }
    if (code < 32 || code == 127) return {KeyKind::Ignored, 0};
    if (const auto byte = unicodeToCp437(static_cast<char32_t>(code)))
        return {KeyKind::Text, *byte};
    return {KeyKind::Ignored, 0};
}

void WebKeyboard::waitAt(LineEditorHost& host, const Question& question) {
    host.flushOutput();
    page_.state("waiting", question.name());
}

KeyPoll WebKeyboard::pollKey(LineEditorHost& host, const Question& question) {
    waitAt(host, question);
    const long deadline = page_.now() + keyPollMilliseconds;
    for (;;) {
        const int wait =
            titleWaitsForKey_ ? -1 : static_cast<int>(std::max(0L, deadline - page_.now()));
        const auto code = page_.nextKey(wait);
        if (!code) return KeyPoll::None;
        const KeyEvent key = keyOf(*code);
        if (key.kind == KeyKind::Redraw) {
            host.redrawScreen();
            continue;
        }
        page_.state("playing");
        return key.kind == KeyKind::EndOfInput ? KeyPoll::End : KeyPoll::Key;
    }
}

std::optional<std::string> WebKeyboard::readLine(LineEditorHost& host, const Question& question) {
    editor_.reset();
    for (;;) {
        waitAt(host, question);
        const auto code = page_.nextKey(-1);
        if (!code) continue;
        switch (editor_.apply(keyOf(*code), host)) {
            case LineEditor::Outcome::Editing:
                break;
            case LineEditor::Outcome::Done:
                page_.state("playing");
                return editor_.line();
            case LineEditor::Outcome::End:
                page_.state("playing");
                return std::nullopt;
        }
    }
}

}  // namespace quirdal
