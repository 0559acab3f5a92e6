#pragma once

#include "console/devices.h"
#include "journal/journal_file.h"

namespace quirdal {

// The keyboard with a journal behind it: every input event the game takes is on disk before
// the game acts on it, and every mission's outcome follows. The device it wraps may be set
// after the recorder is made (a resumed voyage meets its keyboard only once replayed).
class JournalRecorder final : public InputDevice {
  public:
    explicit JournalRecorder(JournalWriter& writer, InputDevice* live = nullptr)
        : writer_(writer), live_(live) {}
    void setLive(InputDevice& live) { live_ = &live; }

    KeyPoll pollKey(LineEditorHost& host) override;
    std::optional<std::string> readLine(LineEditorHost& host) override;
    bool echoesWhileTyping() const override { return live_ && live_->echoesWhileTyping(); }
    bool flushesBeforeWaiting() const override { return live_ && live_->flushesBeforeWaiting(); }
    void missionEnded(const MissionOutcome& outcome) override;

  private:
    JournalWriter& writer_;
    InputDevice* live_;
    long emptyPolls_ = 0;
};

}  // namespace quirdal
