#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "journal/journal_file.h"
#include "journal/journal_replay.h"
#include "journal/output_gate.h"
#include "journal/recording_input.h"
#include "journal/voyage_runs.h"

namespace {

namespace fs = std::filesystem;

int playGame(quirdal::OutputDevice& output, quirdal::InputDevice& input,
             quirdal::VoyageObserver* observer) {
    quirdal::Console console(output, input);
    quirdal::Game game(console, observer);
    return quirdal::runProgram(game);
}

// A scratch directory on the disk temporary files live on, removed afterwards.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quirdal_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// One answer as the recorder keeps it: appended, then on disk before the game goes on.
void answerOnDisk(benchmark::State& state) {
    Scratch scratch;
    quirdal::JournalWriter writer =
        quirdal::JournalWriter::create(scratch.file("bench.journal"), "bench");
    const std::string line = "command 1a2b3c4d S\n";
    for (auto _ : state)
        writer.append(line);
    if (writer.failed()) state.SkipWithError(writer.failure().c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(answerOnDisk)->Unit(benchmark::kMicrosecond);

// A journal of 1,000 answers, recorded once: a title wait, then scans and reports.
std::string thousandAnswers(const Scratch& scratch) {
    const std::string path = scratch.file("thousand.journal");
    {
        quirdal::JournalWriter writer = quirdal::JournalWriter::create(path, "bench");
        quirdal::ScriptedInput input;
        input.addKey(40);
        input.addLines({"n", "a"});
        const char* const commands[] = {"S", "L", "D", "C", "5"};
        for (int i = 0; i < 998; ++i)
            input.addLine(commands[i % 5]);
        quirdal::JournalRecorder recorder(writer, &input);
        quirdal::OutputGate nowhere;
        playGame(nowhere, recorder, &recorder);
    }
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What resuming a voyage of 1,000 answers costs before the player sees the screen again:
// the journal read and checked in one replay, then replayed silently to its last question.
void resumeThousandAnswers(benchmark::State& state) {
    Scratch scratch;
    const std::string bytes = thousandAnswers(scratch);
    std::size_t answers = 0;
    for (auto _ : state) {
        const quirdal::Journal journal = quirdal::parseJournal(bytes);
        quirdal::verifyJournal(journal, playGame);
        quirdal::OutputGate nowhere;
        quirdal::JournalReplay replay(journal, nullptr);
        benchmark::DoNotOptimize(playGame(nowhere, replay, &replay));
        answers = 0;
        for (const quirdal::JournalEvent& event : journal.events)
            answers += event.kind == quirdal::JournalEvent::Kind::Answer;
    }
    state.counters["answers"] = static_cast<double>(answers);
}
BENCHMARK(resumeThousandAnswers)->Unit(benchmark::kMillisecond);

}  // namespace
