/*
 * Applies keys one at a time to the answer line and tells the host of each change, so line and
 * screen stay in step; after Done the line stays until reset.
 */
#include "console/line_editor.h"

namespace quirdal {

LineEditor::Outcome LineEditor::apply(const KeyEvent& key, LineEditorHost& host) {
    switch (key.kind) {
        case KeyKind::Text:
            if (line_.size() >= maxAnswerLength) {
                host.ringBell();
            } else {
                line_ += static_cast<char>(key.ch);
                host.echo(key.ch);
            }
            break;
        case KeyKind::Enter:
            return Outcome::Done;
        case KeyKind::Backspace:
            takeBackLast(host);
            break;
        case KeyKind::EraseLine:
            // Each character goes through takeBackLast, so the host is asked to erase exactly as
            // many as the line loses.
            while (!line_.empty())
                takeBackLast(host);
            break;
        case KeyKind::EraseWord:
            takeBackWord(host);
            break;
        case KeyKind::EndOfInput:
            // Ends the input only on an empty line; once something is typed, the key changes
            // nothing.
            if (line_.empty()) return Outcome::End;
            break;
        case KeyKind::Redraw:
            host.redrawScreen();
            break;
        case KeyKind::Interrupt:
        case KeyKind::Quit:
        case KeyKind::Suspend:
        case KeyKind::Ignored:
            break;
    }
    return Outcome::Editing;
}

void LineEditor::takeBackLast(LineEditorHost& host) {
    if (line_.empty()) return;
    line_.pop_back();
    host.eraseLast();
}

// As a terminal's own word erase: the blanks after the word go with it.
void LineEditor::takeBackWord(LineEditorHost& host) {
    // With "go north  " the two blanks go first, then "north", which leaves "go " with its blank.
    while (!line_.empty() && line_.back() == ' ')
        takeBackLast(host);
    while (!line_.empty() && line_.back() != ' ')
        takeBackLast(host);
}

}  // namespace quirdal
