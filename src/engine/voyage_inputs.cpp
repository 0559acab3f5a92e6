/*
 * Writes a voyage's keys and answers as a compact run of bytes and reads them back one at a time.
 * Each input opens with a mark that tells which fields follow, and numbers take as few bytes as
 * they need. The reader trusts no length or value it meets: bytes that do not fit end in
 * VoyageBytesError, before they can reach the game.
 */
#include "engine/voyage_inputs.h"

#include <iterator>
#include <limits>

#include "console/input_rules.h"

namespace quirdal {

namespace {

constexpr char keyMark = 'k';
constexpr char answerMark = 'a';

}  // namespace

// Seven bits to a byte, lowest first, the high bit set while more follow: 300 becomes 0xac 0x02,
// and 0 still takes one byte.
void appendCount(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>(0x80 | (value & 0x7f));
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Leaves at just past the number: 0xac 0x02 gives 44 + (2 << 7) = 300. Ten bytes cover 64 bits, so
// a tenth that still promises more is refused.
std::uint64_t readCount(std::string_view bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) throw VoyageBytesError("the bytes stop inside a number");
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    throw VoyageBytesError("a number longer than any the voyage writes");
}

void VoyageInputs::addKey(long polls, std::time_t time) {
    bytes_ += keyMark;
    appendCount(bytes_, static_cast<std::uint64_t>(polls));
    appendCount(bytes_, static_cast<std::uint64_t>(time));
}

void VoyageInputs::addAnswer(QuestionKind question, std::string_view text, std::size_t reach) {
    bytes_ += answerMark;
    bytes_ += static_cast<char>(question);
    appendCount(bytes_, text.size());
    bytes_ += text;
    // Only the excess is stored: 5 bytes of text with a reach of 8 store 3. reach must not be
    // below the text's size, or the subtraction wraps.
    appendCount(bytes_, reach - text.size());
}

const VoyageInput& VoyageInputReader::peek() {
    // Decoded once and kept, so peeking again gives the same input without moving on.
    if (ready_) return next_;
    if (done()) throw VoyageBytesError("the inputs stop before the voyage does");
    const char mark = bytes_[at_++];
    if (mark == keyMark) {
        // next_ is reused, so a key leaves the fields of an earlier answer in place; look at key
        // before the others.
        next_.key = true;
        const std::uint64_t polls = readCount(bytes_, at_);
        if (polls > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
            throw VoyageBytesError("a key after more polls than there can be");
        next_.polls = static_cast<long>(polls);
        next_.time = static_cast<std::time_t>(readCount(bytes_, at_));
    } else if (mark == answerMark) {
        next_.key = false;
        // With no byte left this is 0, and either the test below or the readCount after it throws.
        const std::size_t kind =
            at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0;
        if (kind == static_cast<unsigned char>(QuestionKind::TitleKey) ||
            kind >= std::size(questionNames))
            throw VoyageBytesError("an answer to no question the game asks");
        next_.question = static_cast<QuestionKind>(kind);
        const std::uint64_t length = readCount(bytes_, at_);
        if (length > bytes_.size() - at_) throw VoyageBytesError("the bytes stop inside an answer");
        next_.text.assign(bytes_.substr(at_, length));
        at_ += length;
        // The cast keeps bytes above 0x7f, as UTF-8 has them, from arriving as negative numbers.
        for (char c : next_.text)
            if (isControlCharacter(static_cast<unsigned char>(c)))
                throw VoyageBytesError("an answer with a control character");
        const std::uint64_t beyond = readCount(bytes_, at_);
        if (beyond > (std::uint64_t{1} << 31))
            throw VoyageBytesError("an answer typed further than any line");
        next_.reach = next_.text.size() + beyond;
    } else {
        throw VoyageBytesError("no key or answer where one should be");
    }
    // Set last, so an input that failed halfway is never handed out as read.
    ready_ = true;
    return next_;
}

}  // namespace quirdal
