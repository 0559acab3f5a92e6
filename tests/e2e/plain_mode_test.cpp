// The real program with its output on a pipe: the plain transcript.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

// The characters of a UTF-8 line, so that columns can be counted.
std::u32string charactersOf(const std::string& line) {
    std::u32string out;
    for (std::size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? b : b & (0xFF >> (length + 1));
        for (int k = 1; k < length && i + k < line.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        out += code;
        i += length;
    }
    return out;
}

// The index of the first line at or after `from` equal to `text`, or the end.
std::size_t findLine(const std::vector<std::string>& lines, const std::string& text,
                     std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

const std::string blanks24(24, ' ');
const std::string titleLine1 = blanks24 + "These are the Voyages of the";
const std::string titleLine2 = blanks24 + "   Starship  Enterprise     ";
const std::string pushKey = blanks24 + "Push a key to start";
const std::string topBorder = "  ╔══1═══2═══3═══4═══5═══6═══7═══8══╗  Score       ";
const std::string bottomBorder = "  ╚══1═══2═══3═══4═══5═══6═══7═══8══╝";
const std::string instructionsQuestion = "Do you want the game instructions displayed (y/n) ? ";

// The map line of row k: digit, blank, frame, 33 columns of map, frame, two blanks, then the
// row's label from column 40.
void expectMapLine(const std::string& line, int k) {
    static const char* const labels[] = {"Star date   ",  "Time left   ",  "Location     ",
                                         "Quadrant     ", "Sector       ", "Energy      ",
                                         "Torpedos    ",  "Shields     "};
    const std::u32string chars = charactersOf(line);
    ASSERT_GE(chars.size(), 52u) << line;
    EXPECT_EQ(chars[0], static_cast<char32_t>('0' + k)) << line;
    EXPECT_EQ(chars[1], U' ') << line;
    EXPECT_EQ(chars[2], U'║') << line;
    EXPECT_EQ(chars[36], U'║') << line;
    EXPECT_EQ(chars.substr(37, 2), U"  ") << line;
    const std::string label = labels[k - 1];
    EXPECT_EQ(chars.substr(39, label.size()), std::u32string(label.begin(), label.end())) << line;
}

// Each status panel in the transcript: the top border, eight map lines, the bottom border.
int checkPanels(const std::vector<std::string>& lines) {
    int panels = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(topBorder, 0) != 0) continue;
        ++panels;
        EXPECT_TRUE(
            std::regex_match(lines[i].substr(topBorder.size()), std::regex("[ -][0-9.E+-]+ ")))
            << lines[i];
        if (i + 9 >= lines.size()) {
            ADD_FAILURE() << "the panel is cut short";
            break;
        }
        for (int k = 1; k <= 8; ++k)
            expectMapLine(lines[i + k], k);
        EXPECT_EQ(lines[i + 9], bottomBorder);
    }
    return panels;
}

TEST(PlainMode, ScriptedVoyageReadsLikeTheScreen) {
    // The key, no instructions, skill Average, a scan, a word that is no command, the end.
    const PlainRun run = runPlain("kn\na\nS\nZ\nE\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no escape sequences";
    EXPECT_EQ(run.out.find('\a'), std::string::npos) << "no bell";
    const auto lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 6u);

    EXPECT_EQ(lines[0], titleLine1);
    EXPECT_EQ(lines[1], titleLine2);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], pushKey);
    // One pass of the key wait: its number at column 50 of the same screen row, which the
    // transcript shows on the next line.
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(" {49} [01]\\.[0-9]{2}"))) << lines[5];

    const std::size_t offer = findLine(lines, instructionsQuestion + "n");
    ASSERT_LT(offer, lines.size());
    EXPECT_EQ(lines[offer - 1], "");
    const std::size_t skill = findLine(lines, "Skill? (B/A/E) ? a", offer);
    ASSERT_LT(skill, lines.size());
    EXPECT_EQ(lines[skill - 2], "Enter your skill level-");
    EXPECT_EQ(lines[skill - 1], "Beginner,Average,Expert");
    EXPECT_EQ(lines[skill + 1], "");
    EXPECT_EQ(lines[skill + 2], "You are a Seasoned Starship Commander");

    const std::size_t captain = findLine(lines, "Captain...", skill);
    ASSERT_LT(captain + 2, lines.size());
    EXPECT_TRUE(
        std::regex_match(lines[captain + 1], std::regex("You must destroy  [0-9]+  Klingons ")))
        << lines[captain + 1];
    EXPECT_TRUE(std::regex_match(lines[captain + 2],
                                 std::regex("in  [0-9]+  Stardates with  [0-9]+  Starbases\\.")))
        << lines[captain + 2];

    // The first quadrant's panel and the scan's.
    EXPECT_EQ(checkPanels(lines), 2);

    const std::size_t unknown = findLine(lines, "Command? Z", captain);
    ASSERT_LT(unknown + 12, lines.size());
    const char* const commandList[] = {
        "I=Idle in Space          ", "M=Move Enterprise        ", "H=Hyperspace Jump        ",
        "S=Short Range Scan       ", "L=Long Range Scan        ", "P=Fire Phasors           ",
        "T=Fire Photon Torpedoes  ", "X=Shield Control         ", "D=Damage Control Report  ",
        "C=Call Computer          ", "E=End This Game          "};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(lines[unknown + 1 + i], commandList[i]);

    const std::size_t end = findLine(lines, "Command? E", unknown);
    ASSERT_LT(end + 2, lines.size());
    EXPECT_EQ(lines[end + 1], "***Goodbye Captain***");
    EXPECT_TRUE(std::regex_match(lines[end + 2], std::regex(" [0-9]+ "))) << lines[end + 2];
    EXPECT_EQ(end + 3, lines.size()) << "nothing after goodbye";
}

TEST(PlainMode, EndOfInputSaysGoodbyeAtOnce) {
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> before;  // the lines right before goodbye
    };
    const Case cases[] = {
        // At the key wait: goodbye before that pass draws its number.
        {"no key", "", {titleLine2, "", "", pushKey}},
        // At a question: its line is ended first.
        {"no answer", "k", {instructionsQuestion}},
        {"no skill", "kn\n", {"Beginner,Average,Expert", "Skill? (B/A/E) ? "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlainRun run = runPlain(c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const auto lines = linesOf(run.out);
        const std::size_t goodbye = findLine(lines, "***Goodbye Captain***");
        ASSERT_LT(goodbye, lines.size()) << run.out;
        ASSERT_GE(goodbye, c.before.size());
        for (std::size_t i = 0; i < c.before.size(); ++i)
            EXPECT_EQ(lines[goodbye - c.before.size() + i], c.before[i]);
        EXPECT_EQ(goodbye + 2, lines.size());
    }
}

}  // namespace
}  // namespace quirdal::testing
