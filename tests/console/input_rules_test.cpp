#include "console/input_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "console/test_backend.h"

namespace quirdal {
namespace {

TEST(InputRules, TextAnswers) {
    struct Case {
        const char* raw;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"  e  ", "e"},
        {"", ""},
        {"\tE", "E"},
        {"a,b", std::nullopt},
        {"\"a,b\"", "a,b"},
        {"\" spaced \"  ", " spaced "},
        {"\"open, quote", "open, quote"},
        {"\"closed\" x", std::nullopt},
        {"x\"y", "x\"y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTextAnswer(c.raw), c.text) << c.raw;
    EXPECT_EQ(parseTextAnswer(std::string(255, 'a')), std::string(255, 'a'));
    EXPECT_EQ(parseTextAnswer(std::string(256, 'a')), std::nullopt);
}

TEST(InputRules, NumberAnswers) {
    struct Case {
        const char* raw;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"", 0.0f},
        {"  ", 0.0f},
        {"17", 17.0f},
        {" -3.5 ", -3.5f},
        {"+.5", 0.5f},
        {"5.", 5.0f},
        {"1E3", 1000.0f},
        {"1d-2", 0.01f},
        {"2.5e+1", 25.0f},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"--1", std::nullopt},
        {"1,2", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"1e-50", 0.0f},
        {"0.1", 0.1f},
        {"100000000000000000000000000000000000000000", std::nullopt},
        {"0.000000000000000000000000000000000000000000000000001", 0.0f},
        {"-1e-999999999999", -0.0f},
        {"1e999999999999", std::nullopt},
        {"3.4028234e38", 3.4028234e38f},
        {"3.5e38", std::nullopt},
        {"1.4e-45", 1.4e-45f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNumberAnswer(c.raw), c.value) << c.raw;
}

TEST(InputRules, NumberPairAnswers) {
    using Pair = std::pair<float, float>;
    EXPECT_EQ(parseNumberPairAnswer("3,"), Pair(3, 0));
    EXPECT_EQ(parseNumberPairAnswer(" 4 , 5 "), Pair(4, 5));
    EXPECT_EQ(parseNumberPairAnswer(","), Pair(0, 0));
    EXPECT_EQ(parseNumberPairAnswer("3"), std::nullopt);
    EXPECT_EQ(parseNumberPairAnswer(""), std::nullopt);
    EXPECT_EQ(parseNumberPairAnswer("1,2,3"), std::nullopt);
    EXPECT_EQ(parseNumberPairAnswer("1,x"), std::nullopt);
}

TEST(InputRules, LeadingNumberOfAComputerCommand) {
    EXPECT_EQ(leadingNumberValue("3abc"), 3.0f);
    EXPECT_EQ(leadingNumberValue("  1.4"), 1.4f);
    EXPECT_EQ(leadingNumberValue("abc"), 0.0f);
    EXPECT_EQ(leadingNumberValue(""), 0.0f);
    EXPECT_EQ(leadingNumberValue("2 5"), 2.0f);
    EXPECT_EQ(leadingNumberValue("1e"), 1.0f);
    EXPECT_EQ(leadingNumberValue("1e99"), std::nullopt);
}

TEST(ConsoleInput, InvalidEntryIsAskedAgainBelowIt) {
    RecordingOutput output;
    ScriptedInput input;
    Console io(output, input);
    input.addLines({"abc", ""});
    EXPECT_EQ(io.numericInput("Units"), 0.0f);
    io.flush();
    EXPECT_EQ(output.transcript(),
              "Units? abc\nRecommencer depuis le d\xC3\xA9"
              "but\nUnits? \n");
}

TEST(ConsoleInput, EndOfInputEndsThePendingLine) {
    RecordingOutput output;
    ScriptedInput input;
    Console io(output, input);
    EXPECT_THROW(io.textInput("Command"), EndOfInput);
    io.flush();
    EXPECT_EQ(output.transcript(), "Command? \n");
}

TEST(ConsoleInput, PairInputRefusesALoneNumber) {
    RecordingOutput output;
    ScriptedInput input;
    Console io(output, input);
    input.addLines({"5", "5,8"});
    EXPECT_EQ(io.numberPairInput("Target: "), std::make_pair(5.0f, 8.0f));
    io.flush();
    EXPECT_NE(output.transcript().find("5\nRecommencer"), std::string::npos);
}

}  // namespace
}  // namespace quirdal
