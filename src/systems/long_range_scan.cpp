#include "systems/long_range_scan.h"

#include <algorithm>
#include <array>

namespace quirdal {

namespace {
void frameLine(Console& io, char left, char right) {
    std::string line(1, left);
    line.append(19, '\xCD');
    line += right;
    io.printLine(line);
}
}  // namespace

void longRangeScan(Game& g) {
    Console& io = g.io;
    if (deviceOut(g, device::longRangeSensors)) {
        io.alert("Long Range Sensors not working.");
        return;
    }
    const int qr = toIndex(g.quadrantRow);
    const int qc = toIndex(g.quadrantCol);
    io.printText("Long range scan for ");
    io.printText(regionNames[std::clamp(qr, 1, 8)]);
    io.printText(" ");
    io.printText(regionNames[std::clamp(qc, 1, 8)]);
    io.printText("(");
    io.printNumber(g.quadrantRow);
    io.printText(" ");
    io.printNumber(g.quadrantCol);
    io.printLine(")");
    frameLine(io, '\xC9', '\xBB');
    io.normalColours();
    const bool recording = !deviceOut(g, device::computer);
    for (int row = qr - 1; row <= qr + 1; ++row) {
        std::array<float, 3> line{};
        for (int col = qc - 1; col <= qc + 1; ++col) {
            if (row < 1 || row > 8 || col < 1 || col > 8) continue;
            line[col - qc + 1] = g.galaxy(row, col);
            if (recording) g.galacticRecord(row, col) = g.galaxy(row, col);
        }
        io.printFormatted("\xBA ###    ###    ### \xBA", {line[0], line[1], line[2]});
        io.endLine();
    }
    frameLine(io, '\xC8', '\xBC');
    io.normalColours();
    if (!recording) {
        io.alert("Scan not recorded.");
    }
}

}  // namespace quirdal
