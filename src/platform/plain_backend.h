#pragma once

#include <string>

#include "console/devices.h"
#include "console/plain_output.h"

namespace quirdal {

// A reader that goes away ends the output, not the game: writes to a closed pipe fail
// instead of killing the program.
void ignoreBrokenPipeSignal();

// Plain output to a file descriptor (standard output). A closed pipe ends nothing here:
// the game goes on until it ends on its own.
class PlainFileOutput final : public PlainOutput {
  public:
    explicit PlainFileOutput(int fd) : fd_(fd) {}

  protected:
    void write(const std::string& text) override;

  private:
    int fd_;
    bool broken_ = false;
};

// Input that is not a terminal: the key wait takes one byte, an answer is one line.
class StreamInput final : public InputDevice {
  public:
    explicit StreamInput(int fd) : fd_(fd) {}
    KeyPoll pollKey(LineEditorHost& host) override;
    std::optional<std::string> readLine(LineEditorHost& host) override;

  private:
    // Next byte, or -1 at end of input.
    int nextByte();

    int fd_;
    std::string buffer_;
    std::size_t position_ = 0;
    bool ended_ = false;
};

}  // namespace quirdal
