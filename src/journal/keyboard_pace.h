#pragma once

#include "journal/journal_replay.h"

namespace quirdal {

// A replay's pace at a keyboard in raw mode: q or Ctrl-C stops it, any other key skips to
// the end. Without a keyboard (fd -1) the waits simply pass.
class KeyboardPace final : public ReplayPace {
  public:
    explicit KeyboardPace(int fd) : fd_(fd) {}
    Control wait(int milliseconds) override;

  private:
    int fd_;
};

}  // namespace quirdal
