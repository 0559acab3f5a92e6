#pragma once

#include <string>
#include <string_view>

namespace quirdal {

// Where a journal's records go: appended whole, kept once committed. The recorder and the
// runs of a voyage write through it; where it keeps them (a file, memory) is its own.
class JournalSink {
  public:
    virtual ~JournalSink() = default;
    // Appends whole records; they are kept once commit() returns. After a failure nothing
    // more is kept; the failure is kept for the player.
    virtual void append(std::string_view records) = 0;
    virtual void commit() = 0;
    // Records kept before the next record appended, and only if one is: a resumed voyage
    // names its process only once it adds to the journal.
    virtual void prefaceWith(std::string records) = 0;
    // Something was appended since the journal was made or taken up.
    virtual bool added() const = 0;
    // The voyage can no longer be kept, for this reason: nothing more is written.
    virtual void giveUp(const std::string& why) = 0;
    // The program said goodbye: the end mark, or, where that cannot be written, the journal
    // marked as a voyage that ended unsaved.
    virtual void finishVoyage() = 0;
    virtual bool failed() const = 0;
};

}  // namespace quirdal
