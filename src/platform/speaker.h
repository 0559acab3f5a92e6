#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace quirdal {

// Where the client library of the desktop's sound server would look for one: the list of
// addresses the environment names, the user's runtime directories, the system's socket.
struct SoundServerPlaces {
    std::optional<std::string> serverList;      // PULSE_SERVER
    std::optional<std::string> runtimePath;     // PULSE_RUNTIME_PATH
    std::optional<std::string> userRuntimeDir;  // XDG_RUNTIME_DIR
    std::string systemSocket = "/var/run/pulse/native";

    static SoundServerPlaces fromEnvironment();
};

// True when a sound server may answer at one of the places: a socket is there, or an
// address is named that only a connection could test (a host on the network). Looking
// costs a few file lookups; loading the client library costs megabytes.
bool soundServerMayAnswer(const SoundServerPlaces& places);

// The speaker's clock: a tone lasts a number of its ticks.
inline constexpr double speakerTicksPerSecond = 18.2;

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

    // Begins opening the sound stream on the speaker's own thread, so that the first tone
    // finds it ready; with no sound server to be had nothing is loaded and no thread starts.
    // The first tone opens it when this was not called.
    void open();
    void tone(int frequency, int ticks);

    // How long tones wait, after open, for a server slow to answer before they go on
    // without it.
    static constexpr std::chrono::milliseconds serverWait{500};

  private:
    using Clock = std::chrono::steady_clock;

    struct Player;
    std::shared_ptr<Player> player_;
    bool opened_ = false;
    Clock::time_point waitEnds_{};
    // When the last tone ends: a tone asked for right after it starts there, so a burst
    // keeps its length even when the thread wakes a little late.
    Clock::time_point due_{};
};

}  // namespace quirdal
