// The voyage engine's figures, each against a peer measured beside it: the steady player's
// answers through a voyage against the plain program's replay of them, a copy at a command
// prompt against a step of the same voyage, and the memory a live voyage holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/voyage.h"
#include "steady_player.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Gives a voyage the script as the program reads it: the title's key one byte, every other
// answer a line; returns how many answers it took.
std::size_t play(quirdal::Voyage& voyage, const std::string& script) {
    std::size_t at = 0, answers = 0;
    while (!voyage.ended() && at < script.size()) {
        if (voyage.question() == quirdal::QuestionKind::TitleKey) {
            voyage.answer(script.substr(at++, 1));
        } else {
            const std::size_t end = script.find('\n', at);
            voyage.answer(std::string_view(script).substr(at, end - at));
            at = end + 1;
        }
        ++answers;
    }
    return answers;
}

constexpr int commands = 10000;

// The steady player's 10,000 commands through a voyage, against the plain program replaying
// the same script from a file into /dev/null.
void voyageOfSteadyAnswers(benchmark::State& state) {
    const std::string script = quirdal::bench::steadyReplayScript(commands);
    const int file = quirdal::bench::fileHolding(script);
    const int sink = open("/dev/null", O_WRONLY);
    double voyages = 0, replays = 0;
    std::size_t answers = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        quirdal::Voyage voyage(0);
        answers = play(voyage, script);
        voyage.endInput();
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        voyages += seconds;
        start = Clock::now();
        benchmark::DoNotOptimize(quirdal::bench::playScript(file, sink));
        replays += secondsSince(start);
    }
    close(sink);
    close(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(answers));
    state.counters["answers_per_second"] = benchmark::Counter(
        static_cast<double>(answers), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio_to_plain_replay"] = voyages / replays;
}
BENCHMARK(voyageOfSteadyAnswers)->UseManualTime()->Unit(benchmark::kMillisecond);

// A voyage of the steady player `answers` answers in, at its next command prompt.
quirdal::Voyage atCommandPrompt(int answers) {
    static const std::string script = quirdal::bench::steadyReplayScript(commands);
    quirdal::Voyage voyage(0);
    std::size_t at = 0;
    for (int i = 0; i < answers || voyage.question() != quirdal::QuestionKind::Command; ++i) {
        if (voyage.question() == quirdal::QuestionKind::TitleKey) {
            voyage.answer(script.substr(at++, 1));
            continue;
        }
        const std::size_t end = script.find('\n', at);
        voyage.answer(std::string_view(script).substr(at, end - at));
        at = end + 1;
    }
    return voyage;
}

// A copy made at a command prompt, against one step of that copy: the damage report, which
// comes back to the prompt (the copy is let go untimed).
void copyAtCommandPrompt(benchmark::State& state) {
    const quirdal::Voyage voyage = atCommandPrompt(500);
    double copies = 0, steps = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        quirdal::Voyage copy = voyage;
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        copies += seconds;
        start = Clock::now();
        copy.answer("D");
        steps += secondsSince(start);
    }
    state.counters["ratio_to_a_step"] = copies / steps;
}
BENCHMARK(copyAtCommandPrompt)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same copy away from a prompt (at the computer's question, one answer past it), and
// through the voyage's state bytes, against the copy at the prompt.
void copyElsewhere(benchmark::State& state) {
    quirdal::Voyage voyage = atCommandPrompt(500);
    voyage.answer("C");
    const bool throughState = state.range(0) == 1;
    double elsewhere = 0, atPrompt = 0;
    quirdal::Voyage prompt = atCommandPrompt(500);
    for (auto _ : state) {
        auto start = Clock::now();
        if (throughState) {
            benchmark::DoNotOptimize(quirdal::Voyage::fromState(voyage.state()).ended());
        } else {
            benchmark::DoNotOptimize(quirdal::Voyage(voyage).ended());
        }
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        elsewhere += seconds;
        start = Clock::now();
        benchmark::DoNotOptimize(quirdal::Voyage(prompt).ended());
        atPrompt += secondsSince(start);
    }
    state.SetLabel(throughState ? "through the state bytes" : "a copy");
    state.counters["ratio_to_copy_at_prompt"] = elsewhere / atPrompt;
}
BENCHMARK(copyElsewhere)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What a live voyage holds, its stack's pages included: the growth of the resident set as
// 2,000 voyages come to stand at command prompts, divided among them.
void liveVoyageMemory(benchmark::State& state) {
    constexpr int count = 2000;
    double perVoyage = 0;
    for (auto _ : state) {
        std::vector<quirdal::Voyage> voyages;
        voyages.reserve(count);
        voyages.push_back(atCommandPrompt(40));
        const long before = residentBytes();
        for (int i = 1; i <= count; ++i)
            voyages.push_back(atCommandPrompt(40 + i % 50));
        perVoyage = static_cast<double>(residentBytes() - before) / count;
    }
    state.counters["bytes_per_voyage"] = perVoyage;
}
BENCHMARK(liveVoyageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
