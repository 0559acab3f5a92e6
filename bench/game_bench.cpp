#include <benchmark/benchmark.h>

#include <string>

#include "console/test_backend.h"
#include "game/new_game.h"

namespace {

// Plays the same 10,000 commands every time: a loop of scans, reports, computer calls and
// short moves, answering each question the way a steady player would.
class SteadyPlayer final : public quirdal::InputDevice {
  public:
    SteadyPlayer(const quirdal::Console& io, int commands) : io_(io), commandsLeft_(commands) {}

    quirdal::KeyPoll pollKey(quirdal::LineEditorHost&) override {
        return commandsLeft_ > 0 ? quirdal::KeyPoll::Key : quirdal::KeyPoll::End;
    }

    std::optional<std::string> readLine(quirdal::LineEditorHost&) override {
        if (++answers_ > 100 * 10000) return std::nullopt;  // a stuck question ends the run
        const quirdal::Screen& screen = io_.screen();
        const std::string asked = screen.rowText(screen.row()).substr(0, screen.col() - 1);
        auto asks = [&](const char* text) { return asked.find(text) != std::string::npos; };
        if (asks("Command? ")) {
            if (commandsLeft_-- <= 0) return std::nullopt;
            static const char* const loop[] = {"S", "L", "D", "C", "M", "X", "I", "S", "junk"};
            return loop[next_++ % std::size(loop)];
        }
        if (asks("Another voyage?")) return "yes";
        if (asks("Skill?")) return "a";
        if (asks("Computer command")) return "5";
        if (asks("Course (1-9):")) return std::to_string(1 + next_ % 8);
        if (asks("Warp Factor")) return "0.2";  // allowed even with the engines out
        if (asks("Units to shields")) return "800";
        if (asks("idle period")) return "0.5";
        if (asks("Cancel the idle")) return "yes";
        return "";
    }

    int commandsLeft() const { return commandsLeft_; }

  private:
    const quirdal::Console& io_;
    int commandsLeft_;
    unsigned next_ = 0;
    int answers_ = 0;
};

void scriptedGame(benchmark::State& state) {
    constexpr int commands = 10000;
    std::size_t transcript = 0;
    for (auto _ : state) {
        quirdal::RecordingOutput output;
        quirdal::ForwardingInput forward;
        quirdal::Console console(output, forward);
        quirdal::Game game(console);
        SteadyPlayer player(console, commands);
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

}  // namespace
