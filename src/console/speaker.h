#pragma once

#include <memory>

namespace quirdal {

// The terminal's speaker: a tone of a frequency for a number of clock ticks (1/18.2 s).
// tone returns once the tone has sounded, heard or not, so the game's pacing is the same
// with sound and without.
class Speaker {
public:
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void tone(int frequency, int ticks);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quirdal
