#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "journal/journal_format.h"
#include "journal/journal_sink.h"

namespace quirdal {

// The compact form of a journal: its keys and answers in a few bytes each, what the voyage
// engine keeps of a voyage in memory and in its state, so that a copy or a state carries them
// all cheaply. A key is 'k', its empty polls and its time; an answer is 'a', its question's
// kind, its length, its text and how much further it was typed. The missions' outcomes and
// the checks are not kept: a replay of the same game comes to them again.
//
// The bytes lie in chunks of a few kilobytes, each never changed once full and shared by every
// copy that has it, and a tail of its own: a copy of a voyage a million answers long takes one
// pointer and at most a chunk's bytes, and goes on writing its own tail. The bytes are made
// whole only where they are wanted whole (a state, a journal).
class CompactJournal final : public EventSink {
  public:
    CompactJournal() = default;
    CompactJournal(const CompactJournal& other) = default;
    CompactJournal& operator=(const CompactJournal& other) = default;
    ~CompactJournal() override;

    void record(const JournalEvent& event) override;
    void commit() override {}
    // Never asked: the engine refuses an answer longer than a journal keeps before the game
    // is given it.
    void giveUp(const std::string& why) override;
    bool keepsChecks() const override { return false; }

    std::size_t size() const { return sealed_ + tail_.size(); }
    // Every byte, in order, added to `out`.
    void appendTo(std::string& out) const;
    std::string bytes() const;
    // The bytes from `from` to the end: the tail's own when they lie there, else gathered
    // into `room`.
    std::string_view from(std::size_t from, std::string& room) const;
    // Holds `other`'s first `length` bytes (no more than it has), sharing its full chunks.
    void takeUp(const CompactJournal& other, std::size_t length);
    // Holds `bytes`, full from the start: copies of this journal share them. They are copied,
    // unless a keeper is given: then they are read where they lie, `keeper` kept as long as
    // this journal or a copy holds them.
    void assign(std::string_view bytes, std::shared_ptr<const void> keeper = {});

    // A full chunk holds whole events from this many bytes on.
    static constexpr std::size_t chunkBytes = 4096;

  private:
    struct Chunk;
    void seal();

    // The last full chunk (each holds the one before), and the bytes they hold together.
    std::shared_ptr<const Chunk> last_;
    std::size_t sealed_ = 0;
    std::string tail_;
};

// The events of a compact journal, read back from bytes that may come from another process:
// anything malformed, or beyond the limits every journal's reader holds a voyage to, throws
// JournalError. Its events stand on no line of a journal.
class CompactEvents final : public JournalEvents {
  public:
    explicit CompactEvents(std::string_view bytes) : bytes_(bytes) {}
    const JournalEvent* current() override;
    void advance() override;
    CheckForm checks() const override { return CheckForm::Lanes; }
    bool checked() const override { return false; }

  private:
    void readKey();
    void readAnswer();

    std::string_view bytes_;
    std::size_t at_ = 0;
    JournalEvent event_;
    bool ready_ = false;
};

// Whole numbers as a few bytes: seven bits a byte, low first, the top bit saying more follow.
void appendCount(std::string& out, std::uint64_t value);
// Reads one at `at`, moving past it; JournalError when the bytes stop inside it.
std::uint64_t readCount(std::string_view bytes, std::size_t& at);

}  // namespace quirdal
