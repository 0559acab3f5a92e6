#include "web/web_keyboard.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "web/dom_screen.h"
#include "web/web_fixture.h"

namespace quirdal {
namespace {

using testing::FakePage;
using testing::PageLeft;

TEST(WebKeyboard, TakesThePagesKeyCodesAsTheTerminalsKeys) {
    struct Case {
        int code;
        KeyEvent key;
    };
    const Case cases[] = {
        {'a', {KeyKind::Text, 'a'}},     {' ', {KeyKind::Text, ' '}},
        {0xE9, {KeyKind::Text, 0x82}},    // é, which code page 437 holds at 0x82
        {0x2550, {KeyKind::Text, 0xCD}},  // ═
        {0x20AC, {KeyKind::Ignored, 0}},  // €, which it lacks
        {13, {KeyKind::Enter, 0}},       {8, {KeyKind::Backspace, 0}},
        {21, {KeyKind::EraseLine, 0}},   {23, {KeyKind::EraseWord, 0}},
        {12, {KeyKind::Redraw, 0}},      {4, {KeyKind::EndOfInput, 0}},
        {3, {KeyKind::Interrupt, 0}},    {0, {KeyKind::Ignored, 0}},  // an arrow, a function key
        {127, {KeyKind::Ignored, 0}},    {27, {KeyKind::Ignored, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyOf(c.code), c.key) << "code " << c.code;
}

struct KeyboardOnPage {
    FakePage page;
    DomScreen screen{page};
    WebKeyboard keyboard;
    Console io{screen, keyboard};
    explicit KeyboardOnPage(bool titleWaitsForKey = false) : keyboard(page, titleWaitsForKey) {
        screen.follow(io.screen());
    }
};

// The answer is edited as the terminal's line editor edits it, shown on the page as typed;
// the page is told the game waits only once it shows the question.
TEST(WebKeyboard, EditsTheAnswerWithTheTerminalsKeys) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::optional<std::string> answer;  // as the input rules take it: blanks trimmed
        std::string shown;                  // the prompt's row once the answer is in
    };
    const Case cases[] = {
        {"typed", {'M', 13}, "M", "Command? M"},
        {"backspace", {'a', 'b', 8, 'c', 13}, "ac", "Command? ac"},
        {"Ctrl-U", {'a', 'b', 'c', 21, 'x', 13}, "x", "Command? x"},
        {"Ctrl-W", {'o', 'n', 'e', ' ', 't', 'w', 'o', 23, 'x', 13}, "one x", "Command? one x"},
        {"Ctrl-W takes the blanks after the word",
         {'a', ' ', 'b', ' ', ' ', 23, 'c', 13},
         "a c",
         "Command? a c"},
        {"backspace on nothing", {8, 'T', 13}, "T", "Command? T"},
        {"a character of the code page", {0xE9, 13}, "\x82", "Command? \x82"},
        {"keys the answer has no use for", {0, 27, 'S', 13}, "S", "Command? S"},
        {"Ctrl-D on an empty answer", {4}, std::nullopt, "Command?"},
        {"Ctrl-D within an answer", {'a', 4, 13}, "a", "Command? a"},
    };
    for (const Case& c : cases) {
        KeyboardOnPage k;
        k.page.keys.assign(c.keys.begin(), c.keys.end());
        std::optional<std::string> answer;
        try {
            answer = k.io.textInput(QuestionKind::Command, "Command");
        } catch (const EndOfInput&) {
        }
        k.io.flush();
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(k.page.rowText(1), c.shown) << c.name;
        ASSERT_FALSE(k.page.waitedRows.empty()) << c.name;
        EXPECT_EQ(k.page.waitedRows.front(), "Command?") << c.name;
        EXPECT_EQ(k.page.question, "") << c.name;
        EXPECT_EQ(k.page.lastState, "playing") << c.name;
    }
}

TEST(WebKeyboard, TellsThePageWhichQuestionWaits) {
    KeyboardOnPage k;
    EXPECT_THROW(k.io.numericInput(QuestionKind::WarpFactor, "Warp Factor (0-9):"), PageLeft);
    EXPECT_EQ(k.page.lastState, "waiting");
    EXPECT_EQ(k.page.question, "warp-factor");
    EXPECT_EQ(k.page.waitedRows, std::vector<std::string>{"Warp Factor (0-9):?"});
}

// As a terminal's: a moment of 30 ms without a key, so the title's number keeps changing; a
// key waiting is taken at once. Once the galaxy is named by its polls, the title waits.
TEST(WebKeyboard, PollsTheTitlesKeyAMomentAtATime) {
    KeyboardOnPage k;
    EXPECT_FALSE(k.io.keyWaiting(QuestionKind::TitleKey));
    EXPECT_EQ(k.page.clock, WebKeyboard::keyPollMilliseconds);
    EXPECT_EQ(k.page.question, "title-key");
    k.page.keys.push_back('k');
    EXPECT_TRUE(k.io.keyWaiting(QuestionKind::TitleKey));
    EXPECT_EQ(k.page.clock, WebKeyboard::keyPollMilliseconds);
    EXPECT_EQ(k.page.lastState, "playing");

    KeyboardOnPage named(true);
    EXPECT_THROW(named.io.keyWaiting(QuestionKind::TitleKey), PageLeft);
    named.page.keys.push_back(0);  // any key at all
    EXPECT_TRUE(named.io.keyWaiting(QuestionKind::TitleKey));
}

}  // namespace
}  // namespace quirdal
