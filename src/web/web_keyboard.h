#pragma once

#include "console/devices.h"
#include "console/line_editor.h"
#include "web/page.h"

namespace quirdal {

// A key as the page sends it: a character's Unicode code point (32 and up), or Enter 13,
// Backspace 8, Ctrl-U 21, Ctrl-W 23, Ctrl-L 12, Ctrl-D 4, Ctrl-C 3; 0 for any other key.
KeyEvent keyOf(int code);

// The page's keyboard, taken as the terminal's is: the title's key wait polls it a moment at
// a time, so the galaxy follows the wait, and answers are typed through the game's own line
// editor, echoed on the screen model. The page is told at every wait which question waits.
class WebKeyboard final : public InputDevice {
  public:
    // `titleWaitsForKey`: the key wait finds no key only when the galaxy was named by its polls
    // (WaitedTitle gives them); it waits for the key instead.
    explicit WebKeyboard(Page& page, bool titleWaitsForKey = false)
        : page_(page), titleWaitsForKey_(titleWaitsForKey) {}

    KeyPoll pollKey(LineEditorHost& host, const Question& question) override;
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override;
    InputTraits traits() const override { return {.echoesWhileTyping = true}; }

    static constexpr int keyPollMilliseconds = 30;

  private:
    // Everything shown, then the page told that the game waits: whoever types sees what the
    // game asks first.
    void waitAt(LineEditorHost& host, const Question& question);

    Page& page_;
    bool titleWaitsForKey_;
    LineEditor editor_;
};

}  // namespace quirdal
