/*
 * Checks a console that has only a stream of text to write to and read from. The output tests pass
 * console calls to transcriptOf and compare the text left behind, where cursor moves survive only
 * as line ends and blanks. The input tests fill a pipe through the fixture, then let a Console
 * read keys and answers from it until the bytes run out.
 */
#include "console/plain_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/test_backend.h"

namespace quirdal {
namespace {

// What a few console calls leave in the plain transcript.
std::string transcriptOf(const std::function<void(Console&)>& calls) {
    RecordingOutput output;
    ScriptedInput input;
    Console io(output, input);
    calls(io);
    // The transcript is read only after the flush, so text still held by the console is included.
    io.flush();
    return output.transcript();
}

std::string blanks(int n) {
    return std::string(n, ' ');
}

TEST(PlainOutput, CursorMovesBecomeLineEndsAndBlanks) {
    struct Case {
        const char* name;
        std::function<void(Console&)> calls;
        std::string transcript;
    };
    // A move never produces more than one line end, however many rows it crosses: going from row 1
    // to row 10 at column 25 leaves just 24 blanks. The line end comes first when the cursor must
    // go left, or to another row from beyond column 1.
    const Case cases[] = {
        {"from column 1 to another row: blanks only", [](Console& io) { io.setCursor(10, 25); },
         blanks(24)},
        {"right on the same row: blanks only",
         [](Console& io) {
             io.printText("abc");
             io.setCursor(std::nullopt, 10);
         },
         "abc" + blanks(6)},
        {"to the cursor's own column: nothing",
         [](Console& io) {
             io.printText("abc");
             io.setCursor(1, 4);
         },
         "abc"},
        {"left on the same row: a line end first",
         [](Console& io) {
             io.printText("abcdef");
             io.setCursor(std::nullopt, 3);
         },
         "abcdef\n" + blanks(2)},
        {"another row, not at column 1: a line end first",
         [](Console& io) {
             io.printText("abc");
             io.setCursor(2, 5);
         },
         "abc\n" + blanks(4)},
        {"another row from column 1 to column 1: nothing",
         [](Console& io) {
             io.printLine("a");
             io.setCursor(5, 1);
         },
         "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transcriptOf([&](Console& io) {
                      c.calls(io);
                      // The X marks the column at which text resumes after the move.
                      io.printText("X");
                  }),
                  c.transcript + "X");
    }
}

TEST(PlainOutput, ColumnEightyEndsTheLine) {
    const std::string full(80, 'a');
    // The row is full after 80 characters, so the 81st starts a new line.
    EXPECT_EQ(transcriptOf([&](Console& io) { io.printText(full + "b"); }), full + "\nb");
    // The cursor is already on the next row, so ending the line leaves an empty one.
    EXPECT_EQ(transcriptOf([&](Console& io) {
                  io.printLine(full);
                  io.printText("b");
              }),
              full + "\n\nb");
}

TEST(PlainOutput, ClearScreenOnlyEndsAPendingLine) {
    // "ab" leaves the cursor at column 3, so the clear ends that line. In the second case
    // printLine has already ended it and the clear adds nothing.
    EXPECT_EQ(transcriptOf([](Console& io) {
                  io.printText("ab");
                  io.clearScreen();
                  io.printText("c");
              }),
              "ab\nc");
    EXPECT_EQ(transcriptOf([](Console& io) {
                  io.printLine("ab");
                  io.clearScreen();
                  io.printText("c");
              }),
              "ab\nc");
}

TEST(PlainOutput, TabToWritesBlanksOrEndsTheLineFirst) {
    struct Case {
        const char* before;
        std::string transcript;
    };
    // With column 5 as the target, "ab" leaves the cursor at 3 and needs two blanks, "abcd" is
    // already there, and "abcdef" has passed it and needs a new line with four blanks.
    const Case cases[] = {
        {"ab", "ab" + blanks(2) + "X"},
        {"abcd", "abcdX"},
        {"abcdef", "abcdef\n" + blanks(4) + "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(transcriptOf([&](Console& io) {
                      io.printText(c.before);
                      io.tabTo(5);
                      io.printText("X");
                  }),
                  c.transcript);
    }
}

TEST(PlainOutput, CodePage437TextIsWrittenAsUtf8WithoutBellOrColour) {
    // Each box-drawing byte becomes three UTF-8 bytes and 82 becomes the two of é; the colour
    // changes and the beep leave no bytes at all.
    EXPECT_EQ(transcriptOf([](Console& io) {
                  io.highlightColours();
                  io.printText("\xC9\xCD\xBB\xBA\x82");
                  io.beep();
                  io.normalColours();
              }),
              "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x95\x91\xC3\xA9");
}

// Standard input as the program reads it from a pipe.
class StreamInputTest : public ::testing::Test {
  protected:
    // Must run before a Console is built, because it creates the input that the Console is given.
    void feed(const std::string& bytes) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Everything is written before anyone reads, so the bytes must fit in the pipe's buffer or
        // this call would block.
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // With the write end closed, a reader that has used up the bytes meets the end of input
        // instead of waiting for more.
        close(fds[1]);
        readEnd = fds[0];
        input = std::make_unique<StreamInput>(readEnd);
    }
    ~StreamInputTest() override {
        if (readEnd >= 0) close(readEnd);
    }

    // -1 means no pipe was opened, and the destructor then closes nothing.
    int readEnd = -1;
    std::unique_ptr<StreamInput> input;
    RecordingOutput output;
};

TEST_F(StreamInputTest, TheKeyIsOneByteAndEveryAnswerOneLine) {
    feed("k\r\nsecond\r\nthird\nlast");
    Console io(output, *input);
    // This takes the k and must come before the first question, which would otherwise get "k" as
    // its answer.
    EXPECT_TRUE(io.keyWaiting());
    EXPECT_EQ(io.textInput("A"), "");  // the rest of the key's line
    EXPECT_EQ(io.textInput("B"), "second");
    EXPECT_EQ(io.textInput("C"), "third");
    EXPECT_EQ(io.textInput("D"), "last");  // no line end, still an answer
    EXPECT_THROW(io.textInput("E"), EndOfInput);
    io.flush();
    // The key is not echoed, and the carriage returns appear in neither echo nor answer.
    EXPECT_EQ(output.transcript(), "A? \nB? second\nC? third\nD? last\nE? \n");
}

TEST_F(StreamInputTest, TheEchoAndTheAnswerLoseControlCharacters) {
    feed("  a\tb\x7F  \n");
    Console io(output, *input);
    // The tab and DEL are dropped from both, but the outer blanks only from the answer; the echo
    // below keeps them.
    EXPECT_EQ(io.textInput("Q"), "ab");
    io.flush();
    EXPECT_EQ(output.transcript(), "Q?   ab  \n");
}

TEST_F(StreamInputTest, EndOfInputAtTheKeyWait) {
    feed("");
    Console io(output, *input);
    EXPECT_THROW(io.keyWaiting(), EndOfInput);
    io.flush();
    // No question was pending, so unlike a failed text answer this leaves no line end.
    EXPECT_EQ(output.transcript(), "");
}

}  // namespace
}  // namespace quirdal
