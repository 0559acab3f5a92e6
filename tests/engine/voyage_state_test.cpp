// A voyage's state, as bytes, is the voyage again: restored at any question it stands where
// the voyage stood and goes on as it does; bytes that are not a state, or not this one, are
// refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "engine/voyage.h"
#include "engine/voyage_fixture.h"
#include "engine/voyage_snapshot_bytes.h"
#include "journal/compact_journal.h"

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

// A state as its bytes lie: the mark, how the voyage began (its title's polls, no time, no
// data directory), its input going on, the compact journal of its inputs, the question it
// waits at and a check.
std::string stateOf(std::uint64_t titlePolls, const std::string& inputs) {
    std::string bytes = "quirdal voyage state 1\n";
    appendCount(bytes, titlePolls);
    appendCount(bytes, 0);
    appendCount(bytes, 0);
    bytes += '\0';
    appendCount(bytes, inputs.size());
    bytes += inputs;
    bytes += static_cast<char>(QuestionKind::Skill);
    appendCount(bytes, 0);
    return bytes;
}

std::string keyAfter(std::uint64_t polls) {
    std::string key = "k";
    appendCount(key, polls);
    appendCount(key, 0);
    return key;
}

std::string answerTo(QuestionKind kind, const std::string& text, std::uint64_t typedFurther) {
    std::string answer = {'a', static_cast<char>(kind)};
    appendCount(answer, text.size());
    answer += text;
    appendCount(answer, typedFurther);
    return answer;
}

// State bytes that claim more than any journal holds are refused as they are read, before
// the game is given any of it: a title that waits longer than three days at the terminal's
// pace, an answer longer than a journal keeps or typed out further than any line.
TEST(VoyageState, BytesBeyondWhatAJournalHoldsAreRefusedAtOnce) {
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"a key after a poll more than a journal's", stateOf(0, keyAfter(10'000'001)), "polls"},
        {"a key after all the polls a long holds",
         stateOf(0, keyAfter(std::numeric_limits<long>::max())), "polls"},
        {"a title that waits a poll more than a journal's", stateOf(10'000'001, ""), "polls"},
        {"an answer longer than a journal keeps",
         stateOf(0, keyAfter(0) + answerTo(QuestionKind::InstructionsOffer,
                                           std::string((1 << 20) + 1, 'n'), 0)),
         "longer"},
        {"an answer typed out to 2^31",
         stateOf(0, keyAfter(0) + answerTo(QuestionKind::InstructionsOffer, "n", 1u << 31)),
         "further"},
        {"an answer typed a character further than any line",
         stateOf(0, keyAfter(0) + answerTo(QuestionKind::InstructionsOffer, "n", 1 << 20)),
         "further"},
    };
    for (const auto& c : cases) {
        try {
            Voyage::fromState(c.bytes);
            ADD_FAILURE() << c.what << ": taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
}

// A voyage far into its mission, at a command prompt: its state holds a snapshot.
Voyage farAlong(int answers) {
    RandomCaptain captain(77);
    Voyage voyage(4321, dataDirectory);
    while (static_cast<int>(voyage.inputsGiven()) < answers ||
           voyage.question() != QuestionKind::Command) {
        const QuestionKind asked = voyage.question();
        std::string answer = captain.answer(asked);
        // The mission is kept going: no end of the game, no end of the voyage.
        if (asked == QuestionKind::Command && answer == "E") answer = "S";
        if (asked == QuestionKind::AnotherVoyage) answer = "yes";
        voyage.answer(answer);
    }
    return voyage;
}

// Bytes of the game's state that the game could never hold are refused, each with the reason
// it is no state: read as written, every figure is a figure the game can stand on.
TEST(VoyageState, AGameStateOutsideWhatTheGameHoldsIsRefused) {
    GameState real;
    {
        const Voyage voyage = farAlong(60);
        const std::string state = voyage.state();
        ASSERT_EQ(state.rfind("quirdal voyage state 3\n", 0), 0u);
    }
    real.skill = 3;
    real.quadrantRow = real.quadrantCol = real.sectorRow = real.sectorCol = 4;
    real.condition = "GREEN";
    real.sectorMap.fill(std::string(glyph::empty));
    real.loadedQuadrantRow = real.loadedQuadrantCol = 4;
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            real.galaxy(row, col) = 213;
    auto readBack = [](const GameState& state) {
        std::string bytes;
        appendGameStateBytes(bytes, state);
        std::size_t at = 0;
        GameState read;
        readGameStateBytes(bytes, at, read);
        return at == bytes.size();
    };
    ASSERT_TRUE(readBack(real));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinite = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::function<void(GameState&)> change;
    } refused[] = {
        {"energy that is no number", [&](GameState& g) { g.energy = nan; }},
        {"infinite shields", [&](GameState& g) { g.shields = infinite; }},
        {"a damage beyond any float", [&](GameState& g) { g.damage[3] = -infinite; }},
        {"four Klingons in a quadrant of three slots",
         [](GameState& g) { g.klingonsInQuadrant = 4; }},
        {"fewer than no stars", [](GameState& g) { g.starsInQuadrant = -1; }},
        {"a sector beyond the quadrant", [](GameState& g) { g.sectorCol = 9; }},
        {"a quadrant before the galaxy", [](GameState& g) { g.quadrantRow = 0.5f; }},
        {"a Klingon beyond the quadrant", [](GameState& g) { g.klingons[2].row = 8.5f; }},
        {"a cruiser that is nowhere", [&](GameState& g) { g.cruiserCol = nan; }},
        {"a quadrant of four Klingons", [](GameState& g) { g.galaxy(3, 5) = 400; }},
        {"a quadrant of negative code", [](GameState& g) { g.galaxy(8, 8) = -1; }},
        {"a quadrant too full to enter", [](GameState& g) { g.galaxy(1, 1) = 399; }},
        {"a loaded quadrant beyond the galaxy", [](GameState& g) { g.loadedQuadrantCol = 9; }},
        {"a picture no sector shows", [](GameState& g) { g.sectorMap(2, 2) = "<X>"; }},
        {"a condition no panel shows", [](GameState& g) { g.condition = "BLUE"; }},
    };
    for (const auto& c : refused) {
        GameState changed = real;
        c.change(changed);
        EXPECT_THROW(readBack(changed), std::invalid_argument) << c.what;
    }
    // Bytes cut short anywhere are refused too.
    std::string bytes;
    appendGameStateBytes(bytes, real);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::size_t at = 0;
        GameState read;
        EXPECT_THROW(readGameStateBytes(std::string_view(bytes).substr(0, length), at, read),
                     std::invalid_argument)
            << length;
    }
}

// Any one byte of a state changed: the state is refused, or it is one that stands exactly
// where the voyage stands and goes on as it does (a byte of the journal's start time, say).
TEST(VoyageState, AStateWithAnyByteChangedIsRefusedOrStandsWhereTheVoyageStands) {
    const Voyage voyage = farAlong(40);
    const std::string state = voyage.state();
    const Moment standing = momentOf(voyage);
    Voyage next(voyage);
    next.answer("L");
    const Moment after = momentOf(next);
    int accepted = 0;
    std::vector<std::size_t> acceptedAt;
    for (std::size_t at = 0; at < state.size(); ++at) {
        for (const unsigned char flip : {0x01, 0x80}) {
            std::string changed = state;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            try {
                Voyage restored = Voyage::fromState(changed);
                ++accepted;
                acceptedAt.push_back(at);
                ASSERT_EQ(momentOf(restored), standing) << "byte " << at;
                restored.answer("L");
                ASSERT_EQ(momentOf(restored), after) << "byte " << at;
            } catch (const std::invalid_argument&) {
            }
        }
    }
    // Only what the game never reads back where the voyage stands can change: when the voyage
    // began, and the data directory's name (the instructions were read long before).
    EXPECT_GT(accepted, 0);
    std::size_t at = std::string("quirdal voyage state 3\n").size();
    readCount(state, at);
    const std::size_t from = at;
    readCount(state, at);
    const std::size_t directory = readCount(state, at);
    const std::size_t to = at + directory;
    EXPECT_EQ(acceptedAt.front() >= from && acceptedAt.back() < to, true)
        << acceptedAt.front() << " to " << acceptedAt.back() << ", not within " << from << " to "
        << to;
}

// A state the version before wrote, its snapshot and inputs checked as it checked them, is
// taken up where it stands: galaxy 4242 at the skill "a", a scan each way, the computer's
// fifth function, a move and a scan, and a second move waiting at its warp factor.
TEST(VoyageState, AStateTheVersionBeforeWroteIsTakenUp) {
    std::ifstream file(std::string(QUIRDAL_ENGINE_STATES) + "/warp-factor-question.state",
                       std::ios::binary);
    const std::string former{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(former.rfind("quirdal voyage state 2\n", 0), 0u);
    Voyage played(4242);
    for (const char* answer : {"k", "n", "a", "S", "L", "C", "5", "M", "3", "0.2", "S", "M", "7"})
        played.answer(answer);
    ASSERT_EQ(played.question(), QuestionKind::WarpFactor);
    Voyage restored = Voyage::fromState(former);
    EXPECT_EQ(momentOf(restored), momentOf(played));
    EXPECT_EQ(restored.inputsGiven(), played.inputsGiven());
    restored.answer("0.1");
    played.answer("0.1");
    EXPECT_EQ(momentOf(restored), momentOf(played));
    // Written again it takes today's form, and comes back from that as well.
    const std::string state = restored.state();
    ASSERT_EQ(state.rfind("quirdal voyage state 3\n", 0), 0u);
    EXPECT_EQ(momentOf(Voyage::fromState(state)), momentOf(played));
    // Its snapshot changed, or its mark, it is refused as any changed state is.
    std::string changed = former;
    changed[changed.size() / 2] ^= 1;
    EXPECT_THROW(Voyage::fromState(changed), std::invalid_argument);
    changed = former;
    changed[21] = '4';
    EXPECT_THROW(Voyage::fromState(changed), std::invalid_argument);
}

// A state restored far into a voyage stands where the voyage stands without replaying it: its
// snapshot is the voyage's last command prompt, and what lies before it is only checked.
TEST(VoyageState, ALongVoyageComesBackFromItsSnapshot) {
    Voyage voyage = farAlong(3000);
    const Voyage restored = Voyage::fromState(voyage.state());
    EXPECT_EQ(momentOf(restored), momentOf(voyage));
    EXPECT_EQ(restored.inputsGiven(), voyage.inputsGiven());
    EXPECT_EQ(restored.inputsSinceTitle(), voyage.inputsSinceTitle());
    EXPECT_EQ(restored.journal(), voyage.journal());
    // One answer past the prompt, the state replays that one answer from the snapshot.
    voyage.answer("C");
    const Voyage elsewhere = Voyage::fromState(voyage.state());
    EXPECT_EQ(momentOf(elsewhere), momentOf(voyage));
}

// State bytes restored where they lie: the voyage and its copies keep the bytes' keeper as long
// as any of them holds the inputs, and stand and go on as a voyage restored from a copy.
TEST(VoyageState, BytesReadWhereTheyLieAreKeptWhileAnyCopyHoldsThem) {
    Voyage voyage = farAlong(2000);
    auto held = std::make_shared<std::string>(voyage.state());
    const std::weak_ptr<std::string> kept = held;
    std::optional<Voyage> restored = Voyage::fromState(*held, held);
    const Voyage copied = Voyage::fromState(std::string(*held));
    held.reset();
    ASSERT_FALSE(kept.expired());
    std::optional<Voyage> copy = *restored;
    restored.reset();
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(copy->state(), copied.state());
    EXPECT_EQ(copy->journal(), copied.journal());
    copy->answer("L");
    EXPECT_FALSE(kept.expired());
    copy.reset();
    EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace quirdal::testing
