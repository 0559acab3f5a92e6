#include <gtest/gtest.h>

#include "console/console.h"
#include "console/test_backend.h"
#include "game/new_game.h"
#include "soak/soak_input.h"
#include "support/write_watch.h"

namespace quirdal::testing {
namespace {

// Whole voyages, with their cues, pauses, battles and new voyages: plain output writes at
// most once before each answer or key it reads, and once more at the end.
TEST(PlainWrites, AtMostOneWritePerRead) {
    int reads = 0, delays = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        WriteCountingOutput output;
        ForwardingInput forward;
        Console console(output, forward);
        Game game(console);
        SoakPlayer player(game, seed, 300);
        ReadWatch watch(player, output);
        forward.target = &watch;
        console.random().setState(seed * 2654435761u);
        ASSERT_EQ(runProgram(game), 0);
        EXPECT_LE(watch.mostWritesBeforeARead(), 1);
        EXPECT_LE(watch.writesSinceLastRead(), 1);
        reads += watch.reads();
        delays += output.delays;
    }
    // Without tones and pauses between the answers the check would prove little.
    EXPECT_GT(delays, reads / 4);
}

}  // namespace
}  // namespace quirdal::testing
