#include "platform/plain_backend.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/cp437.h"

namespace quirdal {

void ignoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_IGN);
}

void PlainFileOutput::write(const std::string& text) {
    std::size_t done = 0;
    while (!broken_ && done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken_ = true;  // the reader has gone: the rest is dropped quietly
            break;
        }
        done += static_cast<std::size_t>(n);
    }
}

int StreamInput::nextByte() {
    if (position_ == buffer_.size()) {
        if (ended_) return -1;
        buffer_.resize(4096);
        position_ = 0;
        ssize_t n;
        do {
            n = ::read(fd_, buffer_.data(), buffer_.size());
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            buffer_.clear();
            ended_ = true;
            return -1;
        }
        buffer_.resize(static_cast<std::size_t>(n));
    }
    return static_cast<unsigned char>(buffer_[position_++]);
}

KeyPoll StreamInput::pollKey(LineEditorHost&) {
    return nextByte() < 0 ? KeyPoll::End : KeyPoll::Key;
}

std::optional<std::string> StreamInput::readLine(LineEditorHost&) {
    std::string line;
    int byte = nextByte();
    if (byte < 0) return std::nullopt;
    while (byte >= 0 && byte != '\n') {
        line += static_cast<char>(byte);
        byte = nextByte();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return streamTextToCp437(line);
}

}  // namespace quirdal
