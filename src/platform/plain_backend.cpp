#include "platform/plain_backend.h"

#include <poll.h>

#include "console/cp437.h"
#include "console/input_rules.h"
#include "platform/descriptors.h"

namespace quirdal {

namespace {

// One answer line as it arrives: each character echoed, control characters removed (as
// the answer rules would), and no more kept than makes a too-long answer too long.
class AnswerLine {
  public:
    explicit AnswerLine(LineEditorHost& host) : host_(host) {}
    void add(char byte) {
        if (auto ch = decoder_.feed(byte)) take(*ch);
    }
    std::string finish() {
        for (char ch : decoder_.finish())
            take(static_cast<unsigned char>(ch));
        return std::move(kept_);
    }

  private:
    void take(unsigned char ch) {
        if (isControlCharacter(ch)) return;
        host_.echo(ch);
        if (kept_.size() <= maxAnswerLength) kept_ += static_cast<char>(ch);
    }

    LineEditorHost& host_;
    StreamTextDecoder decoder_;
    std::string kept_;
};

}  // namespace

// Input that is already there (a file, or a script that has written ahead) is read without
// showing the output first: it is shown, and the journal kept, before a read that waits.
static bool readableNow(int fd) {
    pollfd input{fd, POLLIN, 0};
    return ::poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
}

void PlainFileOutput::write(const std::string& text) {
    if (const int error = writeAll(fd_, text))
        throw writeFailure("cannot write the transcript", error);
}

int StreamInput::nextByte(LineEditorHost& host) {
    if (position_ == filled_) {
        if (ended_) return -1;
        if (!readableNow(fd_)) host.flushOutput();
        const long n = readSome(fd_, buffer_.data(), buffer_.size());
        if (n <= 0) host.flushOutput();  // what was shown reaches the reader however it ends
        if (n < 0) throw readFailure(fd_, static_cast<int>(-n));
        if (n == 0) {
            // A terminal that hung up reads as the end of input too, but is not one.
            if (hungUp(fd_)) throw hangup();
            ended_ = true;
            return -1;
        }
        position_ = 0;
        filled_ = static_cast<std::size_t>(n);
    }
    return static_cast<unsigned char>(buffer_[position_++]);
}

KeyPoll StreamInput::pollKey(LineEditorHost& host, const Question&) {
    return nextByte(host) < 0 ? KeyPoll::End : KeyPoll::Key;
}

std::optional<std::string> StreamInput::readLine(LineEditorHost& host, const Question&) {
    int byte = nextByte(host);
    if (byte < 0) return std::nullopt;
    AnswerLine line(host);
    while (byte >= 0 && byte != '\n') {
        line.add(static_cast<char>(byte));
        byte = nextByte(host);
    }
    return line.finish();
}

}  // namespace quirdal
