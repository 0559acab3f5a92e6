// A whole game played from arbitrary bytes: the first byte is the title screen's key, then
// every line is an answer (a few thousand at most). Nothing may crash or hang, and the
// game's invariants must hold at every "Command" prompt.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "support/invariants.h"

namespace {

constexpr int maxAnswers = 3000;

class BytesPlayer final : public quirdal::InputDevice {
  public:
    BytesPlayer(const quirdal::Game& game, std::string bytes)
        : game_(game), bytes_(std::move(bytes)) {}

    quirdal::KeyPoll pollKey(quirdal::LineEditorHost&, const quirdal::Question&) override {
        newVoyage_ = true;
        if (at_ >= bytes_.size()) return quirdal::KeyPoll::End;
        ++at_;
        return quirdal::KeyPoll::Key;
    }

    std::optional<std::string> readLine(quirdal::LineEditorHost&,
                                        const quirdal::Question&) override {
        if (at_ >= bytes_.size() || answers_ >= maxAnswers) return std::nullopt;
        ++answers_;
        const quirdal::Screen& screen = game_.io.screen();
        if (screen.rowText(screen.row()).rfind("Command? ", 0) == 0) {
            const auto broken = watch_.atPrompt(game_, newVoyage_);
            if (!broken.empty()) {
                std::fprintf(stderr, "invariant broken: %s\n", broken.front().c_str());
                std::abort();
            }
            newVoyage_ = false;
        }
        std::string line;
        while (at_ < bytes_.size() && bytes_[at_] != '\n')
            line += bytes_[at_++];
        if (at_ < bytes_.size()) ++at_;
        return line;
    }

  private:
    const quirdal::Game& game_;
    std::string bytes_;
    std::size_t at_ = 0;
    int answers_ = 0;
    bool newVoyage_ = true;
    quirdal::testing::InvariantWatch watch_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quirdal::RecordingOutput output;
    quirdal::ForwardingInput forward;
    quirdal::Console console(output, forward);
    quirdal::Game game(console);
    BytesPlayer player(game, std::string(reinterpret_cast<const char*>(data), size));
    forward.target = &player;
    if (quirdal::runProgram(game) != 0) std::abort();
    return 0;
}
