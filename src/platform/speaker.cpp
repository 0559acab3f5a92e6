#include "platform/speaker.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quirdal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double ticksPerSecond = 18.2;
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
// uses. The library is loaded when the first tone plays, so the game needs no sound
// library to build, start or run.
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

}  // namespace

// The stream lives on a thread of its own, so that a server slow to answer, or one that
// stops taking samples, never holds up the game: the game keeps its own time and hands
// the tones over. Anything failing makes the speaker silent for the rest of the run.
struct Speaker::Player {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finishedCue;
    std::deque<ToneRequest> waiting;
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
            player->failed = true;
            player->finished = true;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return player;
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

// Nothing is opened until the first tone.
Speaker::Speaker() = default;

Speaker::~Speaker() {
    if (player_) player_->finish();
}

void Speaker::tone(int frequency, int ticks) {
    if (ticks <= 0) return;
    const auto now = Clock::now();
    const auto start = now <= due_ + followOn ? due_ : now;
    due_ = start + toneLength(ticks);
    if (!player_) player_ = Player::start();
    player_->play({start, frequency, ticks});
    std::this_thread::sleep_until(due_);
}

}  // namespace quirdal
