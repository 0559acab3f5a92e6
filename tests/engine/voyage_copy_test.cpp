// A copy of a voyage, made at any question, goes on exactly as the voyage does: the same text,
// tones and screens, and the same random draws (the state's check holds the generator's).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/voyage.h"
#include "engine/voyage_fixture.h"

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

}  // namespace
}  // namespace quirdal::testing
