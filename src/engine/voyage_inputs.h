#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/question.h"

namespace quirdal {

// One key or answer a voyage was given, as it is replayed.
struct VoyageInput {
    bool key = false;
    // Key: the empty polls before it, and when it was pressed.
    long polls = 0;
    std::time_t time = 0;
    // Answer: the question's kind, the line as typed (code page 437, no control characters)
    // and the longest it grew while typed (a journal's answer may have been taken back in part).
    QuestionKind question = QuestionKind::Command;
    std::string text;
    std::size_t reach = 0;
};

// Bytes that should hold a voyage and do not.
struct VoyageBytesError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The keys and answers of a voyage, appended as they are given: a few bytes each, so that a
// copy or a state of the voyage carries them all cheaply.
class VoyageInputs {
  public:
    void addKey(long polls, std::time_t time);
    void addAnswer(QuestionKind question, std::string_view text, std::size_t reach);
    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void assign(std::string_view bytes) { bytes_.assign(bytes); }

  private:
    std::string bytes_;
};

// Reads inputs back from their bytes, which may come from another process: anything malformed
// throws VoyageBytesError.
class VoyageInputReader {
  public:
    explicit VoyageInputReader(std::string_view bytes = {}) : bytes_(bytes) {}
    bool done() const { return at_ == bytes_.size(); }
    // The next input, without taking it.
    const VoyageInput& peek();
    void take() { ready_ = false; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    VoyageInput next_;
    bool ready_ = false;
};

// Whole numbers as a few bytes: seven bits a byte, low first, the top bit saying more follow.
void appendCount(std::string& out, std::uint64_t value);
// Reads one at `at`, moving past it; VoyageBytesError when the bytes stop inside it.
std::uint64_t readCount(std::string_view bytes, std::size_t& at);

}  // namespace quirdal
