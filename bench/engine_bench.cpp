// The voyage engine's figures, each against a peer measured beside it: the steady player's
// answers through a voyage against the plain program's replay of them, a copy at a command
// prompt against a step of the same voyage, and the memory a live voyage holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/voyage.h"
#include "engine/voyage_batch.h"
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

// The cheap agent of bench/python_figures.py, answer for answer: a loop of commands, one fixed
// answer for every other question, and a question asked again given up.
class CheapAgent {
  public:
    std::string answer(quirdal::QuestionKind question) {
        using quirdal::QuestionKind;
        static const char* const commands[] = {"S", "L", "D", "C", "M", "X", "I", "S", "junk"};
        if (question == QuestionKind::Command) {
            last_ = question;
            return commands[++turn_ % std::size(commands)];
        }
        const bool again = last_ == question;
        last_ = question;
        if (again) return "0";
        switch (question) {
            case QuestionKind::TitleKey:
                return "k";
            case QuestionKind::InstructionsOffer:
                return "n";
            case QuestionKind::Skill:
                return "a";
            case QuestionKind::ComputerFunction:
                return "5";
            case QuestionKind::Course:
                return "3";
            case QuestionKind::WarpFactor:
                return "0.2";
            case QuestionKind::ShieldUnits:
                return "500";
            case QuestionKind::IdlePeriod:
                return "0.5";
            case QuestionKind::IdleCancel:
                return "yes";
            case QuestionKind::AnotherVoyage:
                return "no";
            case QuestionKind::CalculatorStart:
            case QuestionKind::CalculatorTarget:
                return "1,1";
            case QuestionKind::InstructionsPage:
            case QuestionKind::PushAKey:
                return "";
            default:
                return "0";
        }
    }

  private:
    std::size_t turn_ = 0;
    std::optional<quirdal::QuestionKind> last_;
};

// The cheap agent's steps through one voyage in C++, an episode of at most 500 steps at a
// time from seeds 0, 1, 2...: the engine's side of an Env step, which bench/python_figures.py
// measures beside the module's.
void cheapAgentSteps(benchmark::State& state) {
    constexpr long steps = 200'000;
    for (auto _ : state) {
        CheapAgent agent;
        long seed = 0, inEpisode = 0;
        auto voyage = std::make_unique<quirdal::Voyage>(seed);
        for (long i = 0; i < steps; ++i) {
            voyage->answer(agent.answer(voyage->question()));
            benchmark::DoNotOptimize(voyage->status());
            if (voyage->outcome() || voyage->ended() || ++inEpisode == 500) {
                voyage = std::make_unique<quirdal::Voyage>(++seed);
                inEpisode = 0;
            }
        }
    }
    state.counters["steps_per_second"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(cheapAgentSteps)->Unit(benchmark::kMillisecond);

// A batch of voyages (the second argument) stepped by the cheap agents on a number of threads
// (the first), against the same voyages stepped one after the other on this thread alone:
// how far the batch's threads multiply one thread's rate.
void batchOfVoyages(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto n = static_cast<std::size_t>(state.range(1));
    constexpr int rounds = 400;
    std::vector<std::uint8_t> characters(n * quirdal::voyageScreenCells),
        colours(characters.size());
    quirdal::BatchRows rows;
    rows.characters = characters.data();
    rows.colours = colours.data();
    auto play = [&](unsigned using_) {
        quirdal::BatchOptions options;
        options.maxSteps = 500;
        options.threads = using_;
        quirdal::VoyageBatch batch(n, options);
        std::vector<CheapAgent> agents(n);
        std::vector<long> seeds(n);
        for (std::size_t i = 0; i < n; ++i)
            seeds[i] = static_cast<long>(i);
        batch.reset(seeds, rows);
        std::vector<std::string> answers(n);
        const auto start = Clock::now();
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < n; ++i)
                answers[i] = agents[i].answer(batch.voyage(i).question());
            batch.step(answers, rows);
        }
        return secondsSince(start);
    };
    double batched = 0, alone = 0;
    for (auto _ : state) {
        const double seconds = play(threads);
        state.SetIterationTime(seconds);
        batched += seconds;
        alone += play(1);
    }
    const double stepsTaken =
        static_cast<double>(n) * rounds * static_cast<double>(state.iterations());
    state.counters["steps_per_second"] = stepsTaken / batched;
    state.counters["ratio_to_one_thread"] = alone / batched;
}
// The batch's peer without its rounds: each of a number of threads (the argument) steps eight
// voyages of its own with the cheap agent, never waiting for another, against one thread
// alone. The engine shares nothing between voyages, so this is what threads can give.
void independentVoyages(benchmark::State& state) {
    const auto threads = static_cast<int>(state.range(0));
    constexpr long steps = 100'000;
    auto run = [](double* seconds) {
        std::vector<CheapAgent> agents(8);
        std::vector<std::unique_ptr<quirdal::Voyage>> voyages;
        std::vector<int> inEpisode(8);
        for (long i = 0; i < 8; ++i)
            voyages.push_back(std::make_unique<quirdal::Voyage>(i));
        const auto start = Clock::now();
        long seed = 8;
        for (long k = 0; k < steps; ++k) {
            auto& voyage = voyages[k % 8];
            voyage->answer(agents[k % 8].answer(voyage->question()));
            if (voyage->outcome() || voyage->ended() || ++inEpisode[k % 8] == 500) {
                voyage = std::make_unique<quirdal::Voyage>(seed++);
                inEpisode[k % 8] = 0;
            }
        }
        *seconds = secondsSince(start);
    };
    double together = 0, alone = 0;
    for (auto _ : state) {
        std::vector<double> seconds(static_cast<std::size_t>(threads));
        std::vector<std::thread> running;
        const auto start = Clock::now();
        for (int t = 0; t < threads; ++t)
            running.emplace_back(run, &seconds[static_cast<std::size_t>(t)]);
        for (std::thread& t : running)
            t.join();
        const double wall = secondsSince(start);
        state.SetIterationTime(wall);
        together += wall;
        double one = 0;
        run(&one);
        alone += one;
    }
    // Threads times the steps in the time the threads took, against the steps of one.
    state.counters["ratio_to_one_thread"] = threads * alone / together;
}
BENCHMARK(independentVoyages)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(batchOfVoyages)
    ->ArgsProduct({{1, 2, 4, 8}, {64, 512}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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

// Galaxy 7's voyage `answers` answers in, at a command prompt: it begins in a quadrant without
// Klingons, where scans and reports never end its mission, so it grows as long as asked.
quirdal::Voyage quietVoyage(int answers) {
    quirdal::Voyage voyage(7);
    for (const char* answer : {"k", "n", "a"})
        voyage.answer(answer);
    for (int i = 3; i < answers; ++i)
        voyage.answer(i % 2 ? "S" : "D");
    return voyage;
}

// What a copy of a long voyage holds beside it: 1,000 copies of a voyage 100,000 answers into its
// mission (its inputs half a megabyte), each at the command prompt and each a step further, the
// growth of the resident set divided among them, against the voyage's own state: the copies
// share its inputs, and hold their game, screen, stack and a tail of at most a chunk each.
void copyMemory(benchmark::State& state) {
    constexpr int count = 1000;
    double perCopy = 0, inputs = 0;
    for (auto _ : state) {
        const quirdal::Voyage voyage = quietVoyage(100'000);
        inputs = static_cast<double>(voyage.state().size());
        std::vector<quirdal::Voyage> copies;
        copies.reserve(count);
        copies.push_back(voyage);
        copies.back().answer("D");
        const long before = residentBytes();
        for (int i = 1; i <= count; ++i) {
            copies.push_back(voyage);
            copies.back().answer("D");
        }
        perCopy = static_cast<double>(residentBytes() - before) / count;
    }
    state.counters["bytes_per_copy"] = perCopy;
    state.counters["ratio_to_the_voyages_state"] = perCopy / inputs;
}
BENCHMARK(copyMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
