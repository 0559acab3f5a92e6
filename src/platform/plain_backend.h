#pragma once

#include <array>
#include <string>

#include "console/devices.h"
#include "console/plain_output.h"

namespace quirdal {

// Plain output to a file descriptor (standard output). The transcript arrives whole or the
// program ends: a reader that has gone ends it quietly, any other failure with its cause.
class PlainFileOutput final : public PlainOutput {
  public:
    explicit PlainFileOutput(int fd) : fd_(fd) {}

  protected:
    void write(const std::string& text) override;

  private:
    int fd_;
};

// Input that is not a terminal: the key wait takes one byte, an answer is one line. A line
// is echoed as it is read and only as much of it is kept as the answer rules can take, so
// a line of any length passes through in pieces.
class StreamInput final : public InputDevice {
  public:
    explicit StreamInput(int fd) : fd_(fd) {}
    KeyPoll pollKey(LineEditorHost& host, const Question& question) override;
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override;
    // Each line is echoed as it is read. The output is flushed only when the next answer has
    // still to be read: a script's answers already in the buffer need no prompt written first.
    InputTraits traits() const override {
        return {.echoesWhileTyping = true, .flushesBeforeWaiting = true};
    }

  private:
    // Next byte, or -1 at end of input; a failed read ends the program. Everything shown
    // so far reaches the reader before a read that would wait.
    int nextByte(LineEditorHost& host);

    int fd_;
    std::array<char, 4096> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
};

}  // namespace quirdal
