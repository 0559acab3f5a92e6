#include <gtest/gtest.h>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "soak/soak_input.h"

namespace quirdal::testing {
namespace {

struct SoakResult {
    int status;
    std::vector<std::string> failures;
    int prompts;
    int voyages;
};

SoakResult playOneGame(unsigned seed, int maxAnswers) {
    RecordingOutput output;
    ForwardingInput forward;
    Console console(output, forward);
    Game game(console);
    game.dataDirectory = QUIRDAL_SOURCE_DATADIR;
    SoakPlayer player(game, seed, maxAnswers);
    forward.target = &player;
    // Each game starts from a different point of the generator, as a player waiting a
    // different time at the title would.
    console.random().setState(seed * 2654435761u);
    const int status = runProgram(game);
    return {status, player.failures(), player.prompts(), player.voyages()};
}

TEST(Soak, RandomVoyagesKeepTheirInvariantsAndEnd) {
    int prompts = 0, voyages = 0;
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        const SoakResult result = playOneGame(seed, 400);
        ASSERT_EQ(result.status, 0) << "seed " << seed;
        ASSERT_TRUE(result.failures.empty()) << "seed " << seed << ": " << result.failures.front();
        prompts += result.prompts;
        voyages += result.voyages;
    }
    // The players reached the command loop and started new voyages, or the soak proved
    // nothing.
    EXPECT_GT(prompts, 100000);
    EXPECT_GT(voyages, 2500);
}

}  // namespace
}  // namespace quirdal::testing
