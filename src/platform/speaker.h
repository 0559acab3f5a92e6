#pragma once

#include <chrono>
#include <memory>

namespace quirdal {

// The terminal's speaker: a tone of a frequency for a number of clock ticks (1/18.2 s).
// tone returns once the tone has sounded, heard or not, so the game's pacing is the same
// with sound and without. The tones play through the desktop's sound server when one can
// be reached; otherwise they are silent pauses of the same length.
class Speaker {
  public:
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void tone(int frequency, int ticks);

  private:
    using Clock = std::chrono::steady_clock;

    struct Player;
    std::shared_ptr<Player> player_;
    // When the last tone ends: a tone asked for right after it starts there, so a burst
    // keeps its length even when the thread wakes a little late.
    Clock::time_point due_{};
};

}  // namespace quirdal
