// A voyage's state, as bytes, is the voyage again: restored at any question it stands where
// the voyage stood and goes on as it does; bytes that are not a state, or not this one, are
// refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/voyage.h"
#include "engine/voyage_fixture.h"

namespace quirdal::testing {
namespace {

TEST(VoyageState, ARestoredVoyageGoesOnAsTheVoyageDoes) {
    for (const auto& [polls, seed] : {std::pair{3L, 5u}, {200L, 17u}, {117L, 9u}}) {
        const Played played = playRandomVoyage(polls, seed, 200);
        Voyage original(polls, dataDirectory);
        for (std::size_t at = 0; at <= played.answers.size(); at += 7) {
            const std::string state = original.state();
            Voyage restored = Voyage::fromState(state);
            ASSERT_EQ(momentOf(restored), played.moments[at]) << "seed " << seed << " at " << at;
            EXPECT_EQ(restored.state(), state);
            EXPECT_EQ(restored.inputsGiven(), at);
            ASSERT_EQ(goOn(restored, played, at),
                      std::vector<Moment>(played.moments.begin() + at + 1, played.moments.end()))
                << "seed " << seed << " at " << at;
            for (std::size_t i = at; i < at + 7 && i < played.answers.size(); ++i)
                original.answer(played.answers[i]);
        }
    }
}

TEST(VoyageState, AnEndedVoyagesStateIsItsEnd) {
    Voyage voyage(0);
    for (const char* answer : {"k", "n", "a", "L"})
        voyage.answer(answer);
    voyage.endInput();
    const Voyage restored = Voyage::fromState(voyage.state());
    EXPECT_TRUE(restored.ended());
    EXPECT_EQ(momentOf(restored), momentOf(voyage));
}

// Where the skill's answer "a" lies in the bytes: its mark, its kind, its length, itself.
std::size_t skillAnswerAt(const std::string& state) {
    const std::string answer = {'a', static_cast<char>(QuestionKind::Skill), 1, 'a'};
    return state.find(answer) + 3;
}

TEST(VoyageState, BytesThatAreNotTheVoyagesStateAreRefused) {
    Voyage voyage(12);
    for (const char* answer : {"k", "n", "a", "S", "X", "500"})
        voyage.answer(answer);
    const std::string state = voyage.state();
    ASSERT_NE(state.find(std::string{'a', static_cast<char>(QuestionKind::Skill), 1, 'a'}),
              std::string::npos);
    auto changed = [&](std::size_t at, char to) {
        std::string bytes = state;
        bytes[at] = to;
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"no state", "quirdal journal 1\n"},
        {"another skill answered", changed(skillAnswerAt(state), 'e')},
        {"the title's polls changed", changed(std::string("quirdal voyage state 1\n").size(), 13)},
        {"the check changed", changed(state.size() - 1, static_cast<char>(state.back() ^ 1))},
        {"a byte more", state + "x"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(Voyage::fromState(c.bytes), std::invalid_argument) << c.what;
    // A state cut short anywhere is refused, never read past its end.
    for (std::size_t length = 0; length < state.size(); ++length)
        EXPECT_THROW(Voyage::fromState(state.substr(0, length)), std::invalid_argument) << length;
}

}  // namespace
}  // namespace quirdal::testing
