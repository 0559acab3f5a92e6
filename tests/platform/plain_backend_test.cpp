#include "platform/plain_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/console.h"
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
    EXPECT_TRUE(io.keyWaiting());
    EXPECT_EQ(io.textInput("A"), "");  // the rest of the key's line
    EXPECT_EQ(io.textInput("B"), "second");
    EXPECT_EQ(io.textInput("C"), "third");
    EXPECT_EQ(io.textInput("D"), "last");  // no line end, still an answer
    EXPECT_THROW(io.textInput("E"), EndOfInput);
    io.flush();
    EXPECT_EQ(output.transcript(), "A? \nB? second\nC? third\nD? last\nE? \n");
}

TEST_F(StreamInputTest, TheEchoAndTheAnswerLoseControlCharacters) {
    feed("  a\tb\x7F  \n");
    Console io(output, *input);
    EXPECT_EQ(io.textInput("Q"), "ab");
    io.flush();
    EXPECT_EQ(output.transcript(), "Q?   ab  \n");
}

TEST_F(StreamInputTest, EndOfInputAtTheKeyWait) {
    feed("");
    Console io(output, *input);
    EXPECT_THROW(io.keyWaiting(), EndOfInput);
    io.flush();
    EXPECT_EQ(output.transcript(), "");
}

}  // namespace
}  // namespace quirdal
