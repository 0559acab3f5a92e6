#include "platform/plain_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "console/input_rules.h"
#include "console/test_backend.h"

namespace quirdal {
namespace {

// Standard input as the program reads it from a pipe.
class StreamInputTest : public ::testing::Test {
  protected:
    void feed(const std::string& bytes) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fds[1]);
        readEnd = fds[0];
        input = std::make_unique<StreamInput>(readEnd);
    }
    ~StreamInputTest() override {
        if (readEnd >= 0) close(readEnd);
    }

    int readEnd = -1;
    std::unique_ptr<StreamInput> input;
    RecordingOutput output;
};

TEST_F(StreamInputTest, TheKeyIsOneByteAndEveryAnswerOneLine) {
    feed("k\r\nsecond\r\nthird\nlast");
    Console io(output, *input);
    EXPECT_TRUE(io.keyWaiting(QuestionKind::TitleKey));
    EXPECT_EQ(io.textInput(QuestionKind::Command, "A"), "");  // the rest of the key's line
    EXPECT_EQ(io.textInput(QuestionKind::Command, "B"), "second");
    EXPECT_EQ(io.textInput(QuestionKind::Command, "C"), "third");
    EXPECT_EQ(io.textInput(QuestionKind::Command, "D"), "last");  // no line end, still an answer
    EXPECT_THROW(io.textInput(QuestionKind::Command, "E"), EndOfInput);
    io.flush();
    EXPECT_EQ(output.transcript(), "A? \nB? second\nC? third\nD? last\nE? \n");
}

TEST_F(StreamInputTest, TheEchoAndTheAnswerLoseControlCharacters) {
    feed("  a\tb\x7F  \n");
    Console io(output, *input);
    EXPECT_EQ(io.textInput(QuestionKind::Command, "Q"), "ab");
    io.flush();
    EXPECT_EQ(output.transcript(), "Q?   ab  \n");
}

// What readLine shows of the answer as it reads it.
struct EchoRecorder final : LineEditorHost {
    std::string echoed;
    void echo(unsigned char ch) override { echoed += static_cast<char>(ch); }
    void eraseLast() override {}
    void ringBell() override {}
    void redrawScreen() override {}
    void flushOutput() override {}
};

// A line far longer than one read, with a character of two UTF-8 bytes split between the
// first read and the second: every character is echoed, and only enough is kept to refuse
// the answer as the whole would be refused.
TEST_F(StreamInputTest, ALongLineIsEchoedWholeAndKeptOnlyAsFarAsTheRulesNeed) {
    const std::string typed = std::string(4095, 'x') + "\xC3\xA9" + '\t' + std::string(3000, 'y') +
                              "\xE2\x95\x90";  // é split, a tab, then ═
    const std::string shown = std::string(4095, 'x') + '\x82' + std::string(3000, 'y') + '\xCD';
    feed(typed + "\r\nnext\n");
    EchoRecorder host;
    const Question answer(QuestionKind::Command);
    const auto line = input->readLine(host, answer);
    ASSERT_TRUE(line);
    EXPECT_TRUE(host.echoed == shown) << host.echoed.size() << " of " << shown.size();
    EXPECT_EQ(*line, shown.substr(0, maxAnswerLength + 1));
    EXPECT_EQ(parseTextAnswer(*line), std::nullopt);
    host.echoed.clear();
    EXPECT_EQ(input->readLine(host, answer), "next");
    EXPECT_EQ(host.echoed, "next");
}

// The transcript goes out just before a read that may wait, and not between answers the
// script had already delivered: the prompt before the wait ends without its line end.
TEST_F(StreamInputTest, TheOutputGoesOutOnlyBeforeAReadThatMayWait) {
    feed("k\nA\n");
    Console io(output, *input);
    EXPECT_TRUE(io.keyWaiting(QuestionKind::TitleKey));
    io.printText("Title ");
    EXPECT_EQ(io.textInput(QuestionKind::Command, "Q1"), "");
    EXPECT_EQ(io.textInput(QuestionKind::Command, "Q2"), "A");
    EXPECT_EQ(output.transcript(), "");
    EXPECT_THROW(io.textInput(QuestionKind::Command, "Q3"), EndOfInput);
    EXPECT_EQ(output.transcript(), "Title Q1? \nQ2? A\nQ3? ");
}

TEST_F(StreamInputTest, EndOfInputAtTheKeyWait) {
    feed("");
    Console io(output, *input);
    EXPECT_THROW(io.keyWaiting(QuestionKind::TitleKey), EndOfInput);
    io.flush();
    EXPECT_EQ(output.transcript(), "");
}

}  // namespace
}  // namespace quirdal
