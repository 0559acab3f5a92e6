#include "console/plain_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/test_backend.h"
#include "support/write_watch.h"

namespace quirdal {
namespace {

// What a few console calls leave in the plain transcript.
std::string transcriptOf(const std::function<void(Console&)>& calls) {
    RecordingOutput output;
    ScriptedInput input;
    Console io(output, input);
    calls(io);
    io.flush();
    return output.transcript();
}

std::string blanks(int n) {
    return std::string(n, ' ');
}

// Text that is never flushed (a very long answer being echoed) is written in pieces of
// bounded size, which together are the transcript.
TEST(PlainOutput, AnEndlessRunOfTextIsWrittenInBoundedPieces) {
    struct Pieces final : PlainOutput {
        std::vector<std::size_t> sizes;
        std::string text;
        void write(const std::string& piece) override {
            sizes.push_back(piece.size());
            text += piece;
        }
    } output;
    ScriptedInput input;
    Console io(output, input);
    const std::string row(80, 'x');
    for (int i = 0; i < 10'000; ++i)
        io.printText(row);
    ASSERT_GT(output.sizes.size(), 2u) << "written before any flush";
    for (std::size_t size : output.sizes)
        EXPECT_LE(size, 70'000u);
    io.flush();
    std::string expected;
    for (int i = 0; i < 10'000; ++i)
        expected += row + '\n';
    EXPECT_TRUE(output.text == expected);
}

// The held text lives in the room taken when the output was made, at most 16 KB: however
// much passes before a flush, and in whatever mix of three-byte characters, blanks and line
// ends, no piece outgrows it and no larger block replaces it.
TEST(PlainOutput, HeldTextStaysInTheRoomTakenAtTheStart) {
    struct Pieces final : PlainOutput {
        std::vector<std::pair<const char*, std::size_t>> rooms;
        std::size_t largest = 0;
        std::string text;
        void write(const std::string& piece) override {
            rooms.emplace_back(piece.data(), piece.capacity());
            largest = std::max(largest, piece.size());
            text += piece;
        }
    } output;
    ScriptedInput input;
    Console io(output, input);
    std::string expected;
    for (int i = 0; i < 2'000; ++i) {
        io.printText(std::string(30, '\xCD'));
        io.tabTo(60);
        io.printLine("ab");
        for (int j = 0; j < 30; ++j)
            expected += "\xE2\x95\x90";
        expected += blanks(29) + "ab\n";
    }
    io.flush();
    ASSERT_GT(output.rooms.size(), 10u);
    EXPECT_LE(output.largest, 16u * 1024);
    EXPECT_EQ(std::count(output.rooms.begin(), output.rooms.end(), output.rooms.front()),
              static_cast<std::ptrdiff_t>(output.rooms.size()));
    EXPECT_TRUE(output.text == expected);
}

TEST(PlainOutput, CursorMovesBecomeLineEndsAndBlanks) {
    struct Case {
        const char* name;
        std::function<void(Console&)> calls;
        std::string transcript;
    };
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
                      io.printText("X");
                  }),
                  c.transcript + "X");
    }
}

TEST(PlainOutput, ColumnEightyEndsTheLine) {
    const std::string full(80, 'a');
    EXPECT_EQ(transcriptOf([&](Console& io) { io.printText(full + "b"); }), full + "\nb");
    // The cursor is already on the next row, so ending the line leaves an empty one.
    EXPECT_EQ(transcriptOf([&](Console& io) {
                  io.printLine(full);
                  io.printText("b");
              }),
              full + "\n\nb");
}

TEST(PlainOutput, ClearScreenOnlyEndsAPendingLine) {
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
    EXPECT_EQ(transcriptOf([](Console& io) {
                  io.highlightColours();
                  io.printText("\xC9\xCD\xBB\xBA\x82");
                  io.beep();
                  io.normalColours();
              }),
              "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x95\x91\xC3\xA9");
}

// Nobody watches a transcript as it is written: what the game prints waits, through tones
// and pauses, until the game asks, and reaches the reader in one piece before the answer
// is read.
TEST(PlainOutput, TextIsWrittenOnceWhenTheGameAsks) {
    testing::WriteCountingOutput output;
    ScriptedInput script;
    script.addKey();
    script.addLine("7");
    testing::ReadWatch input(script, output);
    Console io(output, input);
    io.printLine("Red alert");
    io.fiveBeepCue();
    io.shortPause();
    io.cruiserPause();
    io.printText("Push a key");
    EXPECT_TRUE(output.writes.empty());
    EXPECT_EQ(output.delays, 7);

    EXPECT_TRUE(io.keyWaiting(QuestionKind::TitleKey));
    EXPECT_EQ(output.writes, std::vector<std::string>{"Red alert\nPush a key"});
    io.endLine();
    io.beepCue(3);
    EXPECT_EQ(io.numericInput(QuestionKind::Course, "Course"), 7.0f);
    EXPECT_EQ(output.writes, (std::vector<std::string>{"Red alert\nPush a key", "\nCourse? "}));
    EXPECT_THROW(io.numericInput(QuestionKind::Course, "Again"), EndOfInput);
    EXPECT_EQ(output.writes,
              (std::vector<std::string>{"Red alert\nPush a key", "\nCourse? ", "7\nAgain? "}));
    EXPECT_EQ(input.mostWritesBeforeARead(), 1);
}

}  // namespace
}  // namespace quirdal
