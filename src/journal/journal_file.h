#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "journal/journal_format.h"

namespace quirdal {

// The journal is in use: another process holds its lock.
struct JournalInUse : JournalError {
    JournalInUse(const std::string& message, long pid) : JournalError(message), pid(pid) {}
    long pid;  // the process that holds it; 0 when neither the kernel nor the journal says
};

// A journal open for appending and locked (flock) for as long as it is open: the lock is how
// listing, pruning and resuming know that a game is writing it.
class JournalWriter {
  public:
    // A new journal at `path`, which must not exist: created private to the user and locked,
    // with its header and this process on disk when this returns. Throws JournalError.
    static JournalWriter create(const std::string& path, std::string_view version);
    // An existing journal taken up again: locked (JournalInUse when a game has it), read into
    // `journal`, and a torn last line cut off. Throws JournalError.
    static JournalWriter takeUp(const std::string& path, Journal& journal);
    // A journal made when its first record comes, where `place` then says (it may make the
    // directory): a run that never gets past the title leaves none. A place that cannot be
    // had is the writer's failure, as a failed write is.
    static JournalWriter whenFirstWritten(std::function<std::string()> place,
                                          std::string_view version);

    JournalWriter(JournalWriter&& other) noexcept;
    JournalWriter& operator=(JournalWriter&& other) noexcept;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;
    ~JournalWriter();

    // Appends whole records and returns once they are on disk (write, then fdatasync), so a
    // crash or a power cut loses at most the record being written. After a failure nothing
    // more is written; the failure is kept for the player.
    void append(std::string_view records);
    bool failed() const { return !failure_.empty(); }
    // The journal's file exists: something of the voyage was written.
    bool begun() const { return begun_; }
    const std::string& failure() const { return failure_; }
    const std::string& path() const { return path_; }

  private:
    JournalWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)), begun_(fd >= 0) {}
    void begin();

    int fd_ = -1;
    std::string path_;
    std::string failure_;
    bool begun_ = false;
    std::function<std::string()> place_;
    std::string version_;
};

// Whose journal may be opened: one that is written, or found in the state directory, must
// be the user's own; a journal replayed may be anyone's (a shared one is only read).
enum class Owner { User, Anyone };

// A journal opened for `flags` (O_RDONLY, or O_RDWR with O_APPEND) without following a
// symbolic link and without waiting: a regular file, the user's own unless `owner` is
// Anyone. -1 when it cannot be, with the reason (naming the file) in `refusal` when given.
int openJournal(const std::string& path, int flags, Owner owner = Owner::User,
                std::string* refusal = nullptr);

// The whole of a journal file; throws JournalError when it cannot be opened as openJournal
// says, cannot be read, or is larger than any voyage writes.
std::string readJournalFile(const std::string& path, Owner owner = Owner::User);

// The journal at `path`, read and parsed; every JournalError names the file.
Journal loadJournal(const std::string& path, Owner owner = Owner::User);

// True when a game holds the journal's lock. Takes a shared lock for a moment only, and
// only on a journal openJournal takes.
bool journalInUse(const std::string& path);

// The process that holds the journal's lock; 0 when none can be named or the file is not
// one openJournal takes.
long journalHolder(const std::string& path);

// Makes a new entry in `directory` survive a power cut.
void syncDirectory(const std::string& directory);

}  // namespace quirdal
