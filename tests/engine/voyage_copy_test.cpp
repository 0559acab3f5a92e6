// A copy of a voyage, made at any question, goes on exactly as the voyage does: the same text,
// tones and screens, and the same random draws (the state's check holds the generator's).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/voyage.h"
#include "engine/voyage_fixture.h"
#include "journal/compact_journal.h"

namespace quirdal::testing {
namespace {

// Random voyages that between them ask every kind of question (see the test of the captain's
// reach below), one of them ended early by the end of its input.
const struct {
    long polls;
    unsigned seed;
    int most;
} voyages[] = {{0, 11, 250}, {91, 4, 250}, {460, 23, 400}, {117, 9, 250}, {5, 38, 120}};

TEST(VoyageCopy, ACopyAtEveryQuestionGoesOnAsTheVoyageDoes) {
    for (const auto& v : voyages) {
        const Played played = playRandomVoyage(v.polls, v.seed, v.most);
        Voyage original(v.polls, dataDirectory);
        for (std::size_t at = 0; at <= played.answers.size(); ++at) {
            Voyage copy = original.clone();
            ASSERT_EQ(momentOf(copy), played.moments[at]) << "seed " << v.seed << " at " << at;
            EXPECT_EQ(copy.state(), original.state()) << "seed " << v.seed << " at " << at;
            const std::vector<Moment> after = goOn(copy, played, at);
            ASSERT_EQ(after,
                      std::vector<Moment>(played.moments.begin() + at + 1, played.moments.end()))
                << "seed " << v.seed << " at " << at;
            if (at < played.answers.size()) original.answer(played.answers[at]);
        }
    }
}

TEST(VoyageCopy, TheVoyagesCopiedAskEveryKindOfQuestion) {
    std::set<QuestionKind> asked;
    for (const auto& v : voyages)
        for (const Moment& moment : playRandomVoyage(v.polls, v.seed, v.most).moments)
            if (moment.question) asked.insert(*moment.question);
    for (const QuestionName& kind : questionNames)
        EXPECT_TRUE(asked.count(kind.kind)) << kind.name;
}

// What is done to a copy is not done to the voyage, nor to other copies, whichever goes first.
TEST(VoyageCopy, ACopyGoesItsOwnWay) {
    const Played played = playRandomVoyage(17, 2, 60);
    Voyage voyage(17, dataDirectory);
    for (std::size_t i = 0; i < 30; ++i)
        voyage.answer(played.answers[i]);
    Voyage first = voyage;
    Voyage second(0);
    second = first;
    first.answer(first.question() == QuestionKind::Command ? "E" : "0");
    second.endInput();
    EXPECT_EQ(goOn(voyage, played, 30),
              std::vector<Moment>(played.moments.begin() + 31, played.moments.end()));
}

// A copy of a voyage that has ended has ended the same way.
TEST(VoyageCopy, ACopyOfAnEndedVoyageHasEndedToo) {
    for (bool inputEnded : {false, true}) {
        Voyage voyage(9);
        for (const char* answer : {"k", "n", "e", "S"})
            voyage.answer(answer);
        if (inputEnded) {
            voyage.endInput();
        } else {
            voyage.answer("E");
        }
        const Voyage copy = voyage;
        EXPECT_TRUE(copy.ended());
        EXPECT_EQ(momentOf(copy), momentOf(voyage));
        EXPECT_EQ(copy.outcome(), voyage.outcome());
        EXPECT_EQ(copy.state(), voyage.state());
    }
}

// A captain's answers that keep the mission going (no end of the game, no end of the voyage),
// each given to `voyage` and at once to `alike` when given (so that a title's key is taken at
// the same second by both).
std::vector<std::string> steer(Voyage& voyage, unsigned seed, std::size_t count,
                               Voyage* alike = nullptr) {
    RandomCaptain captain(seed);
    std::vector<std::string> given;
    while (given.size() < count) {
        const QuestionKind asked = voyage.question();
        std::string answer = captain.answer(asked);
        if (asked == QuestionKind::Command && answer == "E") answer = "S";
        if (asked == QuestionKind::AnotherVoyage) answer = "yes";
        voyage.answer(answer);
        if (alike) alike->answer(answer);
        given.push_back(std::move(answer));
    }
    return given;
}

void toCommandPrompt(Voyage& voyage) {
    while (voyage.question() != QuestionKind::Command)
        voyage.answer(voyage.question() == QuestionKind::AnotherVoyage ? "yes" : "0");
}

// Copies of voyages many of the compact journal's chunks long share the inputs before them;
// each goes on with its own. Whoever steps after the copy (the voyage, the copy, a copy of the
// copy), its state and journal are those of the voyage restored apart from its state where the
// copy was made and given the same answers.
TEST(VoyageCopy, CopiesShareTheirPastAndKeepTheirOwnFuture) {
    const struct {
        const char* where;
        bool atPrompt;
        bool ofACopy;
    } cases[] = {
        {"at a command prompt", true, false},
        {"one answer past a prompt", false, false},
        {"a copy of a copy", true, true},
        {"a copy of a copy past a prompt", false, true},
    };
    for (const std::size_t answers : {3u, 60u, 1500u, 5000u}) {
        Voyage voyage(2024, dataDirectory);
        if (answers > 3) {
            steer(voyage, 5, answers);
            toCommandPrompt(voyage);
        } else {
            for (const char* answer : {"k", "n"})
                voyage.answer(answer);
        }
        if (answers == 5000) {
            ASSERT_GT(voyage.state().size(), 4 * CompactJournal::chunkBytes)
                << "the inputs fill a few chunks";
        }
        for (const auto& c : cases) {
            Voyage original = voyage;
            if (!c.atPrompt)
                original.answer(original.question() == QuestionKind::Command ? "C" : "0");
            const std::string stood = original.state();
            Voyage copy = original;
            if (c.ofACopy) {
                Voyage between = copy;
                copy = between;
                steer(between, 99, 30);
            }
            ASSERT_EQ(copy.state(), stood) << c.where << " at " << answers;
            ASSERT_EQ(copy.journal(), original.journal()) << c.where << " at " << answers;
            // Both go on, far enough to fill chunks of their own, each its own way, beside a
            // voyage restored apart from the state where the copy was made.
            Voyage originalApart = Voyage::fromState(stood), copyApart = Voyage::fromState(stood);
            const auto originalWent = steer(original, 7, 900, &originalApart);
            const auto copyWent = steer(copy, 8, 900, &copyApart);
            ASSERT_NE(originalWent, copyWent);
            for (const auto& [went, apart] :
                 {std::pair{&original, &originalApart}, std::pair{&copy, &copyApart}}) {
                ASSERT_EQ(went->state(), apart->state()) << c.where << " at " << answers;
                ASSERT_EQ(went->journal(), apart->journal()) << c.where << " at " << answers;
                ASSERT_EQ(momentOf(*went), momentOf(*apart)) << c.where << " at " << answers;
            }
        }
    }
}

}  // namespace
}  // namespace quirdal::testing
