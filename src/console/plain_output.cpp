#include "console/plain_output.h"

#include "console/cp437.h"

namespace quirdal {

namespace {
// Text waiting for the next flush is written once it grows this large, so a very long
// answer line passes through in pieces instead of being held whole.
constexpr std::size_t pendingLimit = 64 * 1024;
}  // namespace

void PlainOutput::put(int, int, const Cell& cell) {
    appendUtf8(pending_, cp437ToUnicode(cell.ch));
    ++column_;
    if (pending_.size() >= pendingLimit) {
        write(pending_);
        pending_.clear();
    }
}

void PlainOutput::newLine() {
    pending_ += '\n';
    column_ = 1;
}

void PlainOutput::cleared(const Cell&) {
    if (column_ != 1) newLine();
}

void PlainOutput::cursorMoved(int fromRow, int, int toRow, int toCol) {
    if (column_ != 1 && (toRow != fromRow || toCol < column_)) newLine();
    while (column_ < toCol) {
        pending_ += ' ';
        ++column_;
    }
}

// A transcript cannot take characters back; plain input never edits, so nothing to do.
void PlainOutput::erased(int, int, const Cell&) {}

void PlainOutput::flush(int, int) {
    if (pending_.empty()) return;
    write(pending_);
    pending_.clear();
}

}  // namespace quirdal
