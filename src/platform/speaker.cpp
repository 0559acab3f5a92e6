#include "platform/speaker.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace quirdal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double ticksPerSecond = speakerTicksPerSecond;
constexpr int sampleRate = 48000;
// About an eighth of full scale: a square wave is loud.
constexpr std::int16_t amplitude = 4000;

// Silence sent before the first tone of a burst, so that the server already holds each
// next tone while the one before it plays: the tones of a burst join without a gap.
constexpr auto leadIn = std::chrono::milliseconds(60);
// Less than this still to play counts as nothing: the next tone starts a new burst.
constexpr auto runningOut = std::chrono::milliseconds(15);
// A burst whose first tone should have started longer ago than this (a server slow to
// answer) is dropped tone by tone until the tones are current again.
constexpr auto tooLate = std::chrono::milliseconds(250);
// A tone asked for this soon after the previous one ended follows it directly.
constexpr auto followOn = std::chrono::milliseconds(30);
// At most this many tones wait for a server that has stopped taking them.
constexpr std::size_t maxWaiting = 64;
// How long the program's end waits for the last tones beyond their own length.
constexpr auto closingGrace = std::chrono::milliseconds(300);
// The server's buffer: small, so that what it holds ahead of the speaker stays well below
// the lead-in; the start threshold is below the smallest write, so every write plays.
constexpr std::uint32_t bufferMilliseconds = 250;
constexpr std::uint32_t startMilliseconds = 10;

Clock::duration toneLength(int ticks) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(ticks / ticksPerSecond));
}

std::int64_t samplesIn(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() * sampleRate /
           1'000'000'000;
}

Clock::duration lengthOf(std::int64_t samples) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(samples * 1'000'000'000 / sampleRate));
}

// The few declarations of the simple client API of the sound server that the speaker
// uses. The library is loaded when the speaker opens, and only when a server may answer,
// so the game needs no sound library to build, start or run.
struct SampleSpec {
    int format;
    std::uint32_t rate;
    std::uint8_t channels;
};
struct BufferAttr {
    std::uint32_t maxlength, tlength, prebuf, minreq, fragsize;
};
constexpr int sampleS16ne = 3;  // signed 16-bit little-endian
constexpr int streamPlayback = 1;
constexpr std::uint32_t serverChooses = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t bytesPerMillisecond = sampleRate / 1000 * sizeof(std::int16_t);

struct SoundLibrary {
    using OpenFn = void* (*)(const char*, const char*, int, const char*, const char*,
                             const SampleSpec*, const void*, const BufferAttr*, int*);
    using WriteFn = int (*)(void*, const void*, std::size_t, int*);
    using DrainFn = int (*)(void*, int*);
    using CloseFn = void (*)(void*);

    OpenFn open = nullptr;
    WriteFn write = nullptr;
    DrainFn drain = nullptr;
    CloseFn close = nullptr;

    // The library stays loaded for the rest of the run: unloading it while its own
    // threads may still be ending is not safe.
    bool load() {
        void* library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        open = reinterpret_cast<OpenFn>(dlsym(library, "pa_simple_new"));
        write = reinterpret_cast<WriteFn>(dlsym(library, "pa_simple_write"));
        drain = reinterpret_cast<DrainFn>(dlsym(library, "pa_simple_drain"));
        close = reinterpret_cast<CloseFn>(dlsym(library, "pa_simple_free"));
        return open != nullptr && write != nullptr && drain != nullptr && close != nullptr;
    }

    void* openStream() const {
        const SampleSpec spec{sampleS16ne, sampleRate, 1};
        const BufferAttr attr{serverChooses, bufferMilliseconds * bytesPerMillisecond,
                              startMilliseconds * bytesPerMillisecond, serverChooses,
                              serverChooses};
        int error = 0;
        return open(nullptr, "quirdal", streamPlayback, nullptr, "tones", &spec, nullptr, &attr,
                    &error);
    }
};

struct ToneRequest {
    Clock::time_point start;  // on the game's clock
    int frequency;
    int ticks;
};

// Places the tones on the stream's sample timeline. Within a burst a tone's samples start
// where its start on the game's clock falls, so the stream plays the burst exactly as the
// game paced it, a lead-in later; between bursts the stream runs dry and the next burst
// starts afresh.
class Timeline {
  public:
    // The samples to write for the tone, silence first where it is due later than what
    // was written so far; nothing for a tone that comes too late to be heard in turn.
    std::vector<std::int16_t> render(const ToneRequest& tone, Clock::time_point now) {
        std::vector<std::int16_t> samples;
        // A tone that follows the last one directly stays in its burst even when this
        // thread comes late to it: the stream then resumes where the burst left off.
        const bool follows = written_ > 0 && tone.start == gameEnd_;
        if (!follows && now + runningOut >= playedBy_) {
            if (now - tone.start > tooLate) return samples;
            origin_ = tone.start;
            originSample_ = written_ + samplesIn(now + leadIn - tone.start);
            wallStart_ = now;
            wallStartSample_ = written_;
        }
        const std::int64_t first = originSample_ + samplesIn(tone.start - origin_);
        const std::int64_t end =
            originSample_ + samplesIn(tone.start + toneLength(tone.ticks) - origin_);
        if (end <= written_) return samples;
        samples.assign(static_cast<std::size_t>(std::max<std::int64_t>(first - written_, 0)), 0);
        for (std::int64_t n = std::max(first, written_); n < end; ++n) {
            const std::int64_t halfPeriods = 2 * tone.frequency * (n - first) / sampleRate;
            samples.push_back(halfPeriods % 2 == 0 ? amplitude : -amplitude);
        }
        written_ = end;
        gameEnd_ = tone.start + toneLength(tone.ticks);
        playedBy_ = wallStart_ + lengthOf(written_ - wallStartSample_);
        return samples;
    }

    // When everything written so far will have played, as near as the clock can tell.
    Clock::time_point playedBy() const { return playedBy_; }

  private:
    std::int64_t written_ = 0;
    // The game's clock at the end of the last tone written.
    Clock::time_point gameEnd_{};
    // The game's clock at sample originSample_ of the burst playing.
    Clock::time_point origin_{};
    std::int64_t originSample_ = 0;
    // The stream started playing sample wallStartSample_ at wallStart_.
    Clock::time_point wallStart_{};
    std::int64_t wallStartSample_ = 0;
    Clock::time_point playedBy_{};
};

bool isSocket(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// One address of a server list: "unix:PATH" or an absolute path is a local socket; a
// "{machine}" before it names the machine it is meant for; anything else is a network
// address.
bool addressMayAnswer(std::string_view address) {
    if (address.starts_with('{')) {
        const std::size_t close = address.find('}');
        if (close == std::string_view::npos) return false;
        address.remove_prefix(close + 1);
    }
    if (address.starts_with("unix:")) return isSocket(std::string(address.substr(5)));
    if (address.starts_with('/')) return isSocket(std::string(address));
    return !address.empty();
}

}  // namespace

SoundServerPlaces SoundServerPlaces::fromEnvironment() {
    SoundServerPlaces places;
    places.serverList = environmentValue("PULSE_SERVER");
    places.runtimePath = environmentValue("PULSE_RUNTIME_PATH");
    places.userRuntimeDir = environmentValue("XDG_RUNTIME_DIR");
    return places;
}

bool soundServerMayAnswer(const SoundServerPlaces& places) {
    // A list that is named is the only place the client library looks.
    if (places.serverList) {
        const std::string& list = *places.serverList;
        for (std::size_t at = list.find_first_not_of(" \t\n"); at != std::string::npos;) {
            const std::size_t end = std::min(list.find_first_of(" \t\n", at), list.size());
            if (addressMayAnswer(std::string_view(list).substr(at, end - at))) return true;
            at = list.find_first_not_of(" \t\n", end);
        }
        return false;
    }
    std::string userSocket;
    if (places.runtimePath)
        userSocket = *places.runtimePath + "/native";
    else if (places.userRuntimeDir)
        userSocket = *places.userRuntimeDir + "/pulse/native";
    return isSocket(userSocket) || isSocket(places.systemSocket);
}

// The stream lives on a thread of its own, so that a server slow to answer, or one that
// stops taking samples, never holds up the game: the game keeps its own time and hands
// the tones over, waiting only at the start, and only so long, for the stream to open.
// Anything failing makes the speaker silent for the rest of the run.
struct Speaker::Player {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settledCue;
    std::condition_variable finishedCue;
    std::deque<ToneRequest> waiting;
    bool settled = false;  // the stream is open, or will never be
    bool closing = false;
    bool finished = false;
    bool failed = false;
    Clock::time_point playedBy{};
    std::thread thread;

    static std::shared_ptr<Player> start() {
        auto player = std::make_shared<Player>();
        // The thread, and the library's own threads it starts, take no signals: they stay
        // with the game's thread, whose waits they are meant to interrupt.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            player->thread = std::thread([player] { player->run(); });
        } catch (...) {
            player->settled = true;
            player->failed = true;
            player->finished = true;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return player;
    }

    // Waits until the stream is open or has failed, but not past the deadline.
    void awaitStream(Clock::time_point deadline) {
        std::unique_lock lock(mutex);
        settledCue.wait_until(lock, deadline, [this] { return settled; });
    }

    void play(const ToneRequest& tone) {
        {
            std::lock_guard lock(mutex);
            if (failed || waiting.size() >= maxWaiting) return;
            waiting.push_back(tone);
        }
        wake.notify_one();
    }

    // Lets the last tones play out, within their length and a grace; a thread stuck in
    // the library is left behind rather than waited for.
    void finish() {
        std::unique_lock lock(mutex);
        closing = true;
        wake.notify_one();
        const auto deadline = std::max(playedBy, Clock::now()) + closingGrace;
        const bool done = finishedCue.wait_until(lock, deadline, [this] { return finished; });
        lock.unlock();
        if (!thread.joinable()) return;
        if (done) {
            thread.join();
        } else {
            thread.detach();
        }
    }

  private:
    void run() {
        SoundLibrary library;
        void* stream = library.load() ? library.openStream() : nullptr;
        bool ok = stream != nullptr;
        {
            std::lock_guard lock(mutex);
            settled = true;
            failed = failed || !ok;
        }
        settledCue.notify_all();
        Timeline timeline;
        while (ok) {
            ToneRequest tone;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closing || !waiting.empty(); });
                if (waiting.empty()) break;
                tone = waiting.front();
                waiting.pop_front();
            }
            const std::vector<std::int16_t> samples = timeline.render(tone, Clock::now());
            int error = 0;
            if (!samples.empty() && library.write(stream, samples.data(),
                                                  samples.size() * sizeof samples[0], &error) < 0) {
                ok = false;
            }
            std::lock_guard lock(mutex);
            playedBy = timeline.playedBy();
        }
        if (stream != nullptr) {
            int error = 0;
            if (ok) library.drain(stream, &error);
            library.close(stream);
        }
        {
            std::lock_guard lock(mutex);
            failed = failed || !ok;
            finished = true;
            waiting.clear();
        }
        finishedCue.notify_all();
    }
};

Speaker::Speaker() = default;

Speaker::~Speaker() {
    if (player_) player_->finish();
}

void Speaker::open() {
    if (opened_) return;
    opened_ = true;
    waitEnds_ = Clock::now() + serverWait;
    if (soundServerMayAnswer(SoundServerPlaces::fromEnvironment())) player_ = Player::start();
}

void Speaker::tone(int frequency, int ticks) {
    if (ticks <= 0) return;
    open();
    // The title's first tones come at once: they wait for a server that is slow to answer
    // rather than go unheard, a bounded time.
    if (player_) player_->awaitStream(waitEnds_);
    const auto now = Clock::now();
    const auto start = now <= due_ + followOn ? due_ : now;
    due_ = start + toneLength(ticks);
    if (player_) player_->play({start, frequency, ticks});
    std::this_thread::sleep_until(due_);
}

}  // namespace quirdal
