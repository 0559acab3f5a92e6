// A voyage's game runs on a small stack of its own with a guard page below it: the deepest any
// voyage goes must stay far from the guard, whatever it is asked and however it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/voyage.h"
#include "engine/voyage_fiber.h"
#include "engine/voyage_fixture.h"

namespace quirdal::testing {
namespace {

TEST(VoyageStack, NoVoyageGoesDeeperThanAQuarterOfItsStack) {
    Voyage::paintVoyageStacks(true);
    std::size_t deepest = 0;
    // Voyages that read the instructions, end missions every way the captain manages, end
    // their input, are copied at every kind of question and replayed from their journals.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomCaptain captain(seed);
        Voyage voyage(seed * 7, dataDirectory);
        while (!voyage.ended() && voyage.inputsGiven() < 300) {
            if (voyage.inputsGiven() % 17 == 5) {
                const Voyage copy = voyage;
                deepest = std::max(deepest, copy.deepestStack());
            }
            voyage.answer(captain.answer(voyage.question()));
            deepest = std::max(deepest, voyage.deepestStack());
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

}  // namespace
}  // namespace quirdal::testing
