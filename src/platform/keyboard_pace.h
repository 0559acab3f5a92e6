#pragma once

#include "journal/journal_replay.h"

namespace quirdal {

// A replay's pace at a keyboard in raw mode: q or Ctrl-C stops it, any other key skips to
// the end. Without a keyboard (fd -1) the waits simply pass.
class KeyboardPace final : public ReplayPace {
  public:
    explicit KeyboardPace(int fd) : fd_(fd) {}
    Control wait(int milliseconds) override;
    // The exit status of a replay that ended with `replayed`: stopped by Ctrl-C, the 130 of
    // an interrupt, as SIGINT gives.
    int exitStatus(int replayed) const { return interrupted_ ? 130 : replayed; }

  private:
    int fd_;
    bool interrupted_ = false;
};

}  // namespace quirdal
