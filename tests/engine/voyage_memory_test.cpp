// What a live voyage holds: its game's small stack, never near the guard page below it, and no
// more memory after a long wait at the title than after none.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <vector>

#include "engine/voyage.h"
#include "engine/voyage_fiber.h"
#include "engine/voyage_fixture.h"

namespace quirdal::testing {
namespace {

TEST(VoyageMemory, NoVoyageGoesDeeperThanAQuarterOfItsStack) {
    Voyage::paintVoyageStacks(true);
    std::size_t deepest = 0;
    // Voyages that read the instructions, end missions every way the captain manages, end
    // their input, are copied at every kind of question and replayed from their journals.
    // The paint keeps the deepest the stack has gone: a voyage is measured once, at its end.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomCaptain captain(seed);
        Voyage voyage(seed * 7, dataDirectory);
        while (!voyage.ended() && voyage.inputsGiven() < 300) {
            if (voyage.inputsGiven() % 37 == 5) {
                const Voyage copy = voyage;
                deepest = std::max(deepest, copy.deepestStack());
            }
            voyage.answer(captain.answer(voyage.question()));
        }
        if (!voyage.ended()) voyage.endInput();
        deepest = std::max(deepest, voyage.deepestStack());
        const Voyage again = Voyage::fromJournal(voyage.journal(), dataDirectory);
        deepest = std::max(deepest, again.deepestStack());
    }
    Voyage::paintVoyageStacks(false);
    EXPECT_GT(deepest, 0u);
    EXPECT_LT(deepest, VoyageFiber::stackSize / 4) << deepest << " bytes";
    RecordProperty("DeepestStack", static_cast<int>(deepest));
}

// The bytes the C library's allocator has handed out and not had back, mapped pieces included.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The title's transcript after 20,000 polls is over a megabyte; once it has been shown, the
// voyage keeps neither it nor the room it took.
TEST(VoyageMemory, ALongWaitAtTheTitleLeavesNothingBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own count";
#endif
    auto heldBy = [](long polls) {
        constexpr int voyages = 20;
        const std::size_t before = heapInUse();
        std::vector<Voyage> held;
        held.reserve(voyages);
        for (int i = 0; i < voyages; ++i) {
            held.emplace_back(polls);
            for (const char* answer : {"k", "n", "a", "S"})
                held.back().answer(answer);
        }
        return (heapInUse() - before) / voyages;
    };
    const std::size_t afterNone = heldBy(0);
    const std::size_t afterLong = heldBy(20000);
    EXPECT_LT(afterLong, afterNone + 4096) << afterNone << " bytes a voyage after no wait";
    EXPECT_LT(afterNone, std::size_t{64} << 10);
}

}  // namespace
}  // namespace quirdal::testing
