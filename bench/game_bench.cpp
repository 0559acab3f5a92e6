/*
 * Times whole games of 10,000 commands in two ways. In the first, a player object answers from the
 * console's own screen while the output is recorded. In the second, the same answers are prepared
 * once as a script, run untimed to capture the transcript, then replayed from a descriptor to
 * /dev/null in each iteration, next to a bare write of that transcript for comparison.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "platform/plain_backend.h"
#include "steady_player.h"

namespace {

constexpr int commands = 10000;

void scriptedGame(benchmark::State& state) {
    std::size_t transcript = 0;
    for (auto _ : state) {
        quirdal::RecordingOutput output;
        // The console needs an input device before the player can exist, because the player reads
        // that console's screen. The forwarder fills the gap, and its target must be set before
        // the game runs.
        quirdal::ForwardingInput forward;
        quirdal::Console console(output, forward);
        quirdal::Game game(console);
        quirdal::bench::SteadyPlayer player(console, commands);
        forward.target = &player;
        benchmark::DoNotOptimize(quirdal::runProgram(game));
        transcript = output.transcript().size();
    }
    state.SetItemsProcessed(state.iterations() * commands);
    state.counters["transcript_bytes"] = static_cast<double>(transcript);
    state.counters["commands_per_second"] = benchmark::Counter(
        static_cast<double>(commands), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(scriptedGame)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// The plain program as it runs from a script: answers read from a file, the transcript
// written to /dev/null.
double secondsOfPlainReplay(int script, int sink) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(quirdal::bench::playScript(script, sink));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same transcript bytes written line by line through one buffered stream: what the
// output would cost if the game itself cost nothing.
double secondsOfBufferedStream(const std::string& transcript, std::FILE* sink) {
    const auto start = Clock::now();
    for (std::size_t at = 0; at < transcript.size();) {
        // A last line without a newline makes find return npos, which min brings back to the last
        // byte. For "ab\ncd" the ends are 3, then min(npos, 4) + 1 = 5, which stops the loop.
        const std::size_t end = std::min(transcript.find('\n', at), transcript.size() - 1) + 1;
        std::fwrite(transcript.data() + at, 1, end - at, sink);
        at = end;
    }
    // Flushed inside the timed span, so bytes still held in the buffer are paid for too.
    std::fflush(sink);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 10,000-command replay through the plain backend, and its ratio to the buffered stream.
void plainReplay(benchmark::State& state) {
    const std::string typed = quirdal::bench::steadyReplayScript(commands);
    std::string transcript;
    {
        quirdal::RecordingOutput output;
        const int script = quirdal::bench::fileHolding(typed);
        quirdal::StreamInput input(script);
        quirdal::Console console(output, input);
        quirdal::Game game(console);
        quirdal::runProgram(game);
        transcript = output.transcript();
        close(script);
    }
    // One descriptor serves all the iterations because playScript rewinds it before reading.
    const int script = quirdal::bench::fileHolding(typed);
    const int sink = open("/dev/null", O_WRONLY);
    std::FILE* stream = std::fopen("/dev/null", "w");
    // The replays are summed but only the fastest stream pass is kept, so the counter is a mean
    // over a best: three replays totalling 60 ms against a best pass of 2 ms give 10. The huge
    // start value gives way to the first pass.
    double replay = 0, stream_ = 1e9;
    for (auto _ : state) {
        const double seconds = secondsOfPlainReplay(script, sink);
        state.SetIterationTime(seconds);
        replay += seconds;
        stream_ = std::min(stream_, secondsOfBufferedStream(transcript, stream));
    }
    std::fclose(stream);
    close(sink);
    close(script);
    state.SetItemsProcessed(state.iterations() * commands);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(transcript.size()));
    state.counters["transcript_bytes"] = static_cast<double>(transcript.size());
    state.counters["ratio_to_buffered_stream"] =
        replay / static_cast<double>(state.iterations()) / stream_;
}
BENCHMARK(plainReplay)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
