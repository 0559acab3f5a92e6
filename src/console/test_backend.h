#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/plain_output.h"

namespace quirdal {

// Plain output kept in memory, with every tone recorded instead of sounded.
class RecordingOutput final : public PlainOutput {
  public:
    struct Tone {
        int frequency;
        int ticks;
        bool operator==(const Tone&) const = default;
    };

    void tone(int frequency, int ticks) override { tones_.push_back({frequency, ticks}); }
    void bell() override { ++bells_; }
    void pause(int) override { ++pauses_; }

    const std::string& transcript() const { return transcript_; }
    const std::vector<Tone>& tones() const { return tones_; }
    int bells() const { return bells_; }
    int pauses() const { return pauses_; }
    void clearRecords() {
        transcript_.clear();
        tones_.clear();
        bells_ = pauses_ = 0;
    }

  protected:
    void write(const std::string& text) override { transcript_ += text; }

  private:
    std::string transcript_;
    std::vector<Tone> tones_;
    int bells_ = 0;
    int pauses_ = 0;
};

// Scripted input: each key wait first answers "no key" as often as asked, then takes a
// key; each answer is the next scripted line. The script running out is end of input.
class ScriptedInput final : public InputDevice {
  public:
    void addLines(std::initializer_list<std::string> lines) {
        lines_.insert(lines_.end(), lines.begin(), lines.end());
    }
    void addLine(std::string line) { lines_.push_back(std::move(line)); }
    // The next key wait sees no key `emptyPolls` times, then a key.
    void addKey(int emptyPolls = 0) { keys_.push_back(emptyPolls); }
    std::size_t linesLeft() const { return lines_.size(); }
    int keyPolls() const { return keyPolls_; }

    KeyPoll pollKey(LineEditorHost&, const Question&) override;
    std::optional<std::string> readLine(LineEditorHost&, const Question&) override;

  private:
    std::deque<std::string> lines_;
    std::deque<int> keys_;
    int keyPolls_ = 0;
};

// Passes every request to an input device set later: a scripted player that reads the
// game's screen needs the console, and the console needs its input first.
class ForwardingInput final : public InputDevice {
  public:
    InputDevice* target = nullptr;
    KeyPoll pollKey(LineEditorHost& host, const Question& question) override {
        return target->pollKey(host, question);
    }
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override {
        return target->readLine(host, question);
    }
    InputTraits traits() const override { return target->traits(); }
};

}  // namespace quirdal
