#include "steady_player.h"

#include "console/test_backend.h"
#include "game/new_game.h"

namespace quirdal::bench {

namespace {

// Passes every request on and keeps what the player typed.
class TypingRecorder final : public InputDevice {
  public:
    explicit TypingRecorder(InputDevice& player) : player_(player) {}

    KeyPoll pollKey(LineEditorHost& host, const Question& question) override {
        const KeyPoll key = player_.pollKey(host, question);
        if (key == KeyPoll::Key) typed += 'k';
        return key;
    }
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override {
        std::optional<std::string> line = player_.readLine(host, question);
        if (line) typed += *line + '\n';
        return line;
    }

    std::string typed;

  private:
    InputDevice& player_;
};

}  // namespace

std::string steadyReplayScript(int commands) {
    RecordingOutput output;
    ForwardingInput forward;
    Console console(output, forward);
    Game game(console);
    SteadyPlayer player(console, commands);
    TypingRecorder recorder(player);
    forward.target = &recorder;
    runProgram(game);
    return recorder.typed;
}

}  // namespace quirdal::bench
