/*
 * Tests how offerInstructions asks whether to show QUIRDAL.HOW, finds that file and prints it in
 * pages of twenty lines. The fixture gives each test its own pair of directories, so a test writes
 * the file where it wants it found, queues the answers in the order the questions will come, and
 * compares the transcript, echoed answers included. It also compares the number of open
 * descriptors before and after, so a viewer that leaves its file open fails the test.
 */
#include "game/instructions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cue_fixture.h"

namespace quirdal::testing {
namespace {

namespace fs = std::filesystem;

const std::string offer = "\nDo you want the game instructions displayed (y/n) ? ";
const std::string pageQuestion = "\nEnter to continue, anything else to end instructions ? ";
const std::string closingQuestion = "\nPush a key to continue the game...? ";

std::string numberedLines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// The iterator's own descriptor on /proc/self/fd is counted too, but in the first and the later
// count alike, so comparing the two still works.
int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// "A:" is a temporary working directory, "B:" a temporary data directory.
class InstructionsTest : public CueFixture {
  protected:
    InstructionsTest() {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "quirdal-how-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directory(root_ / "a");
        fs::create_directory(root_ / "b");
        previous_ = fs::current_path();
        fs::current_path(root_ / "a");
        game.dataDirectory = (root_ / "b").string();
        descriptors_ = openDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(openDescriptors(), descriptors_) << "the file was left open";
        // The process must leave the tree before it is removed, or the next test's
        // fs::current_path() would ask for a directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    void writeFile(const char* where, const std::string& bytes) {
        // The stream is a temporary, flushed and closed at the end of this statement, so the file
        // is complete before the game opens it and adds nothing to the descriptor count.
        std::ofstream(root_ / where / "QUIRDAL.HOW", std::ios::binary) << bytes;
    }
    // Returns all text so far, including what a test printed before the call. Too few answers end
    // in EndOfInput; too many are caught by linesLeft.
    std::string run(std::initializer_list<std::string> answers) {
        answer(answers);
        offerInstructions(game);
        EXPECT_EQ(input.linesLeft(), 0u) << "not every answer was asked for";
        return transcript();
    }

    fs::path root_;
    fs::path previous_;
    int descriptors_ = 0;
};

TEST_F(InstructionsTest, OnlyASmallYShowsThem) {
    writeFile("a", "Welcome aboard.\n");
    struct Case {
        const char* answer;
        bool shows;
    };
    // Blanks and quotes around the letter are dropped before the comparison, though the echo keeps
    // them. A capital or a longer word counts as no.
    const Case cases[] = {{"y", true},  {"  y ", true}, {"Y", false},   {"yes", false},
                          {"n", false}, {"", false},    {"\"y\"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        io.flush();
        const std::size_t from = output.transcript().size();
        const int bells = output.bells();
        if (c.shows)
            answer({c.answer, ""});
        else
            answer({c.answer});
        offerInstructions(game);
        EXPECT_EQ(input.linesLeft(), 0u);
        const std::string expected =
            offer + c.answer + "\n" +
            (c.shows ? "Welcome aboard.\n" + closingQuestion + "\n" : std::string());
        EXPECT_EQ(transcript().substr(from), expected);
        EXPECT_EQ(output.bells(), bells + 1);
    }
}

TEST_F(InstructionsTest, AnEmptyFileGoesStraightToTheClosingQuestion) {
    writeFile("a", "");
    setCell(game, 1, 1, glyph::star);
    io.printLine("before");
    const std::string t = run({"y", "anything"});
    EXPECT_EQ(t, "before\n" + offer + "y\n" + closingQuestion + "anything\n");
    // The screen was cleared before the (no) lines: the question stands on row 2.
    EXPECT_EQ(screenText(1, 1, 6), "      ");
    EXPECT_EQ(screenText(2, 1, 34), "Push a key to continue the game...");
}

TEST_F(InstructionsTest, TwentyLinesEnterLeadsToTheClosingQuestion) {
    writeFile("a", numberedLines(1, 20));
    EXPECT_EQ(run({"y", "", ""}),
              offer + "y\n" + numberedLines(1, 20) + pageQuestion + "\n" + closingQuestion + "\n");
}

TEST_F(InstructionsTest, TwentyLinesAnyTextAtThePageEndsWithoutTheClosingQuestion) {
    writeFile("a", numberedLines(1, 20));
    EXPECT_EQ(run({"y", "q"}), offer + "y\n" + numberedLines(1, 20) + pageQuestion + "q\n");
}

TEST_F(InstructionsTest, FortyFiveLinesHaveTwoPageQuestions) {
    std::string file = numberedLines(1, 45);
    // A line wider than the screen wraps on it but is one line of the page.
    const std::string wide(100, 'w');
    // Six characters are replaced, not seven, so the line end stays and the file still has 45
    // lines: pages of 20, 20 and 5, with two page questions and the closing one.
    file.replace(file.find("line 3\n"), 6, wide);
    writeFile("a", file);
    const std::string t = run({"y", "", "", ""});
    std::string shown = numberedLines(1, 20);
    shown.replace(shown.find("line 3\n"), 7, wide.substr(0, 80) + "\n" + wide.substr(80) + "\n");
    EXPECT_EQ(t, offer + "y\n" + shown + pageQuestion + "\n" + numberedLines(21, 40) +
                     pageQuestion + "\n" + numberedLines(41, 45) + closingQuestion + "\n");
}

TEST_F(InstructionsTest, TextAtTheSecondPageQuestionEndsThere) {
    writeFile("a", numberedLines(1, 45));
    EXPECT_EQ(run({"y", "", "stop"}), offer + "y\n" + numberedLines(1, 20) + pageQuestion + "\n" +
                                          numberedLines(21, 40) + pageQuestion + "stop\n");
}

TEST_F(InstructionsTest, FoundAtBWhenMissingAtA) {
    writeFile("b", "from the data directory\n");
    EXPECT_EQ(run({"y", ""}), offer + "y\nfrom the data directory\n" + closingQuestion + "\n");
}

TEST_F(InstructionsTest, ADirectoryAtAIsNoFile) {
    // Linux lets a directory be opened for reading, so a successful open alone would end the
    // search here.
    fs::create_directory(root_ / "a" / "QUIRDAL.HOW");
    writeFile("b", "from the data directory\n");
    EXPECT_EQ(run({"y", ""}), offer + "y\nfrom the data directory\n" + closingQuestion + "\n");
}

TEST_F(InstructionsTest, APipeAtAIsNoFileAndKeepsNobodyWaiting) {
    // Opening a pipe with no writer would wait for one forever.
    ASSERT_EQ(mkfifo((root_ / "a" / "QUIRDAL.HOW").c_str(), 0600), 0);
    writeFile("b", "from the data directory\n");
    EXPECT_EQ(run({"y", ""}), offer + "y\nfrom the data directory\n" + closingQuestion + "\n");
}

TEST_F(InstructionsTest, TheWorkingDirectoryComesFirst) {
    writeFile("a", "from the working directory\n");
    writeFile("b", "from the data directory\n");
    EXPECT_EQ(run({"y", ""}), offer + "y\nfrom the working directory\n" + closingQuestion + "\n");
}

TEST_F(InstructionsTest, NoFileAnywhere) {
    io.printLine("before");
    EXPECT_EQ(run({"y"}), "before\n" + offer + "y\n\nInstructions not available.\n");
    EXPECT_EQ(screenText(1, 1, 6), "before");  // nothing cleared
}

TEST_F(InstructionsTest, NoFileAtAAndNoDataDirectory) {
    writeFile("b", "unreachable\n");
    game.dataDirectory.clear();
    EXPECT_EQ(run({"y"}), offer + "y\n\nInstructions not available.\n");
}

TEST_F(InstructionsTest, ControlBytesAreRemovedAndCrLfAccepted) {
    // The literal is split after \x07 and \x82 because the e and b that follow are hexadecimal
    // digits and would join the escape.
    writeFile("a",
              "ab\x1b[2Jcd\x07"
              "e\tf\r\nd\x82"
              "but\r\n\x0c\r\nlast line without end");
    // The escape byte goes but its [2J stays as plain text, a line holding just a control byte
    // stays as an empty line, and the last line gets the end it lacks.
    EXPECT_EQ(run({"y", ""}), offer +
                                  "y\nab[2Jcdef\nd\xC3\xA9"
                                  "but\n\nlast line without end\n" +
                                  closingQuestion + "\n");
    EXPECT_EQ(screenText(1, 1, 9), "ab[2Jcdef");
}

TEST_F(InstructionsTest, EndOfInputInsideTheViewerClosesTheFile) {
    // Twenty-five lines with one answer: the input runs out at the first page question, with five
    // lines still to show.
    writeFile("a", numberedLines(1, 25));
    answer({"y"});
    EXPECT_THROW(offerInstructions(game), EndOfInput);
    // TearDown checks that no descriptor is left open.
}

TEST_F(InstructionsTest, TheFileOpensAgainForTheNextVoyage) {
    writeFile("a", numberedLines(1, 20));
    for (int voyage = 0; voyage < 3; ++voyage) {
        answer({"y", "q"});
        offerInstructions(game);
    }
    const std::string t = transcript();
    std::size_t count = 0;
    for (std::size_t at = t.find("line 20\n"); at != std::string::npos;
         at = t.find("line 20\n", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

}  // namespace
}  // namespace quirdal::testing
