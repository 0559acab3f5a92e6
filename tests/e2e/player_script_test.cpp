// A player's script through the real program: what the long-range scan shows must agree with
// the briefing, the first quadrant's map and the computer's galactic record printed after it.

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"

namespace quirdal::testing {
namespace {

// The first line at or after `from` that matches `pattern` in full, or the end.
std::size_t findMatch(const std::vector<std::string>& lines, const std::regex& pattern,
                      std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (std::regex_match(lines[i], pattern)) return i;
    return lines.size();
}

// Replaces each UTF-8 frame character of a line with one ASCII stand-in, so that columns
// can be counted by bytes.
std::string framesAsBars(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out += length == 1 ? line[i] : '|';
        i += length;
    }
    return out;
}

const char* const regionNames[] = {"",    "Alpha", "Beta", "Gamma", "Delta",
                                   "Tau", "Zeta",  "Eta",  "Theta"};

TEST(PlayerScript, LongRangeScanAgreesWithTheMapTheBriefingAndTheRecord) {
    // The key, no instructions, Beginner, the status display, a scan, then the record. A
    // crash of the computer takes the "1" as a command; the move at warp 0 that follows
    // mends the computer for the next try (and moves the ship at most by a space storm).
    std::string script = "kn\nb\nL\n";
    for (int i = 0; i < 4; ++i)
        script += "C\n1\nM\n1\n0\n";
    script += "E\n";
    const PlainRun run = runPlain(script);
    EXPECT_EQ(run.status, 0);
    const auto lines = linesOf(run.out);

    std::smatch m;
    const std::regex briefingLine("in  [0-9]+  Stardates with  ([0-9]+)  Starbases\\.");
    const std::size_t briefing = findMatch(lines, briefingLine);
    ASSERT_LT(briefing, lines.size()) << run.out;
    std::regex_match(lines[briefing], m, briefingLine);
    const int starbaseTotal = std::stoi(m[1]);

    // The first status display: the ship's quadrant and its glyphs.
    const std::regex quadrantLine(".*Quadrant     \\( ([1-8]) , ([1-8]) \\)");
    const std::size_t quadrant = findMatch(lines, quadrantLine, briefing);
    ASSERT_LT(quadrant, lines.size());
    std::regex_match(lines[quadrant], m, quadrantLine);
    const int qr = std::stoi(m[1]);
    const int qc = std::stoi(m[2]);
    const std::size_t firstMapLine = quadrant - 3;
    int klingons = 0, starbases = 0, stars = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::string row = framesAsBars(lines[firstMapLine + k]);
        ASSERT_EQ(row.substr(0, 3), std::to_string(k + 1) + " |") << row;
        for (std::size_t col = 1; col <= 8; ++col) {
            const std::string glyph = row.substr(4 * col, 3);
            klingons += glyph == "+++";
            starbases += glyph == ">B<";
            stars += glyph == " * ";
        }
    }

    const std::size_t header = findMatch(lines, std::regex("Long range scan for .*"), quadrant);
    ASSERT_LT(header + 5, lines.size());
    EXPECT_EQ(lines[header], std::string("Long range scan for ") + regionNames[qr] + " " +
                                 regionNames[qc] + "( " + std::to_string(qr) + "   " +
                                 std::to_string(qc) + " )");
    std::array<std::array<int, 3>, 3> scanned{};
    const std::regex boxLine("\\| ([ 0-9]{3})    ([ 0-9]{3})    ([ 0-9]{3}) \\|");
    for (int r = 0; r < 3; ++r) {
        const std::string line = framesAsBars(lines[header + 2 + r]);
        ASSERT_TRUE(std::regex_match(line, m, boxLine)) << line;
        for (int c = 0; c < 3; ++c)
            scanned[r][c] = std::stoi(m[c + 1]);
    }
    // Unless the Doomsday Machine passed between the map and the scan, the centre is the
    // code of what the map shows.
    if (findMatch(lines, std::regex("Doomsday Machine track\\.{4}"), quadrant) > header) {
        EXPECT_EQ(scanned[1][1], 100 * klingons + 10 * starbases + stars);
    }

    // The record printed after the scan.
    const std::size_t record =
        findMatch(lines, std::regex("Computer Record of Galaxy for  [1-8] , [1-8] "), header);
    ASSERT_LT(record + 11, lines.size()) << run.out;
    EXPECT_EQ(lines[record + 1], "      1   2   3   4   5   6   7   8");
    int starbasesSeen = 0;
    for (int row = 1; row <= 8; ++row) {
        const std::string line = framesAsBars(lines[record + 2 + row]);
        ASSERT_EQ(line.size(), 37u) << line;
        ASSERT_EQ(line.substr(0, 4), std::to_string(row) + " | ") << line;
        ASSERT_EQ(line.substr(35), " |") << line;
        for (int col = 1; col <= 8; ++col) {
            const int value = std::stoi(line.substr(4 * col, 3));
            const bool inScan = row >= qr - 1 && row <= qr + 1 && col >= qc - 1 && col <= qc + 1;
            if (inScan) {
                EXPECT_EQ(value, scanned[row - qr + 1][col - qc + 1]) << row << "," << col;
                starbasesSeen += value / 10 % 10;
            } else {
                // Only the starbases are known where no scan has looked.
                EXPECT_TRUE(value == 0 || value == 10 || value == 20 || value == 30)
                    << row << "," << col << ": " << value;
                starbasesSeen += value / 10;
            }
        }
    }
    EXPECT_EQ(starbasesSeen, starbaseTotal);
    // Positions beyond the galaxy's edge show 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (qr - 1 + r < 1 || qr - 1 + r > 8 || qc - 1 + c < 1 || qc - 1 + c > 8) {
                EXPECT_EQ(scanned[r][c], 0) << r << "," << c;
            }
}

}  // namespace
}  // namespace quirdal::testing
