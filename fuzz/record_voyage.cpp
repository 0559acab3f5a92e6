// Records whole voyages as seeds for the game fuzzer: the soak player answers every question
// it reads on the screen, and what it answered is written out as the fuzzer takes its input
// (one byte for each title key, then one line for each answer). The game starts here as it
// does in the fuzzer, so a seed replays the voyage it was recorded from, quadrant after
// quadrant, and mutations start deep in the game instead of at its first question.
//
//     record_voyage SEED ANSWERS > fuzz/corpus/game/voyage-SEED
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "soak/soak_input.h"

namespace {

class RecordedPlayer final : public quirdal::InputDevice {
  public:
    RecordedPlayer(const quirdal::Game& game, unsigned seed, int answers)
        : player_(game, seed, answers) {}

    // The fuzzer takes a key at once: the player's waits at the title are skipped.
    quirdal::KeyPoll pollKey(quirdal::LineEditorHost& host,
                             const quirdal::Question& question) override {
        quirdal::KeyPoll poll;
        while ((poll = player_.pollKey(host, question)) == quirdal::KeyPoll::None) {
        }
        if (poll == quirdal::KeyPoll::Key) bytes += 'k';
        return poll;
    }

    // A line end inside an answer would be two answers to the fuzzer: it is left out here.
    std::optional<std::string> readLine(quirdal::LineEditorHost& host,
                                        const quirdal::Question& question) override {
        auto line = player_.readLine(host, question);
        if (!line) return line;
        std::erase(*line, '\n');
        bytes += *line + '\n';
        return line;
    }

    std::string bytes;

  private:
    quirdal::testing::SoakPlayer player_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_voyage SEED ANSWERS\n");
        return 2;
    }
    quirdal::RecordingOutput output;
    quirdal::ForwardingInput forward;
    quirdal::Console console(output, forward);
    quirdal::Game game(console);
    RecordedPlayer player(game, static_cast<unsigned>(std::atoi(argv[1])), std::atoi(argv[2]));
    forward.target = &player;
    quirdal::runProgram(game);
    std::fwrite(player.bytes.data(), 1, player.bytes.size(), stdout);
    return 0;
}
