#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/devices.h"
#include "console/plain_output.h"

namespace quirdal::testing {

// A plain transcript that keeps each write as it came, and counts the tones and pauses
// that passed through it.
class WriteCountingOutput final : public PlainOutput {
  public:
    void tone(int, int) override { ++delays; }
    void pause(int) override { ++delays; }

    std::vector<std::string> writes;
    int delays = 0;

  protected:
    void write(const std::string& text) override { writes.push_back(text); }
};

// Passes every read on to the player and notes how many writes came before it since the
// read before.
class ReadWatch final : public InputDevice {
  public:
    ReadWatch(InputDevice& player, const WriteCountingOutput& output)
        : player_(player), output_(output) {}

    KeyPoll pollKey(LineEditorHost& host, const Question& question) override {
        note();
        return player_.pollKey(host, question);
    }
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override {
        note();
        return player_.readLine(host, question);
    }

    // Writes since the last read (those the end of the game made, once it has ended).
    int writesSinceLastRead() const { return static_cast<int>(output_.writes.size()) - seen_; }
    int mostWritesBeforeARead() const { return most_; }
    int reads() const { return reads_; }

  private:
    void note() {
        most_ = std::max(most_, writesSinceLastRead());
        seen_ = static_cast<int>(output_.writes.size());
        ++reads_;
    }

    InputDevice& player_;
    const WriteCountingOutput& output_;
    int seen_ = 0;
    int most_ = 0;
    int reads_ = 0;
};

}  // namespace quirdal::testing
