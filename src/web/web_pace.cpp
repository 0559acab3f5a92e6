#include "web/web_pace.h"

#include <algorithm>

#include "console/cp437.h"

namespace quirdal {

void WebPace::showStatus() {
    page_.status(cp437ToUtf8(keys_.statusLine(at_, answers_)));
}

void WebPace::answering(const ReplayPosition& at, const JournalEvent&) {
    at_ = at;
    keys_.answerReached();
    showStatus();
}

ReplayPace::Control WebPace::wait(int milliseconds) {
    long deadline = page_.now() + keys_.scaled(milliseconds);
    long left = 0;  // while paused, what was left of the wait
    for (;;) {
        const long now = page_.now();
        if (!keys_.paused() && now >= deadline) return Control::Go;
        const auto code = page_.nextKey(keys_.paused() ? -1 : static_cast<int>(deadline - now));
        if (!code) continue;
        // The replay's keys are characters: any other key is one that skips.
        const unsigned char key = *code > 0 && *code < 128 ? static_cast<unsigned char>(*code) : 0;
        const ReplayKeys::Effect effect = keys_.press(key);
        switch (effect) {
            case ReplayKeys::Effect::Paused:
                left = std::max(0L, deadline - page_.now());
                showStatus();
                break;
            case ReplayKeys::Effect::Resumed:
                deadline = page_.now() + left;
                showStatus();
                break;
            case ReplayKeys::Effect::SpeedChanged:
                screen_.setTempo(keys_.tempo());
                showStatus();
                break;
            case ReplayKeys::Effect::Stepping:
                showStatus();
                break;
            default:
                break;
        }
        if (const auto control = ReplayKeys::endOfWait(effect)) return *control;
    }
}

}  // namespace quirdal
