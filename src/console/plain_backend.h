#pragma once

#include <string>

#include "console/devices.h"

namespace quirdal {

// Plain output, for transcripts, scripted play and pipes: UTF-8 text with "\n" line ends,
// no escape sequences, no bell, no colour; tones and pauses take no time. Cursor moves
// become line ends and blanks, so the transcript reads like the screen.
class PlainOutput : public OutputDevice {
  public:
    void put(int row, int col, const Cell& cell) override;
    void wrapped() override { newLine(); }
    void lineEnded() override { newLine(); }
    void cleared(const Cell& blank) override;
    void cursorMoved(int fromRow, int fromCol, int toRow, int toCol) override;
    void erased(int row, int col, const Cell& blank) override;
    void flush(int cursorRow, int cursorCol) override;

  protected:
    // Receives each flushed piece of the transcript.
    virtual void write(const std::string& text) = 0;

  private:
    void newLine();

    std::string pending_;
    int column_ = 1;
};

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
