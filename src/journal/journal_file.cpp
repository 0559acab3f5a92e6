/*
 * Keeps a voyage's journal on disk: opening it under strict conditions, locking it, appending
 * records and reading it back. A writer owns one descriptor, and the flock on it lasts until that
 * descriptor is closed, which is how other processes can tell the journal is in use. Low-level
 * helpers return an error number, which the layer above turns into a JournalError or, for appends,
 * into the writer's kept failure. A writer made with whenFirstWritten has no file until its first
 * append.
 */
#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "console/input_rules.h"

namespace quirdal {

namespace {

// A voyage of a hundred thousand answers is a few megabytes; a larger file is no journal.
constexpr off_t largestJournal = 64 << 20;

// The error number comes in as an argument, so calls made while the text is built cannot change
// which error is reported.
std::string failureText(const std::string& what, const std::string& path, int error) {
    return what + " " + printable(path) + ": " + std::strerror(error);
}

// Every byte, retrying after a signal; the error number, or 0.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing sets no errno, so it is reported as a full disk; going round
        // again could loop forever.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        // A write may take only part: after 60 of 100 bytes the loop goes on with the other 40.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int syncData(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Opens as openJournal does, or throws its refusal.
int openRegular(const std::string& path, int flags, Owner owner = Owner::User) {
    std::string refusal;
    const int fd = openJournal(path, flags, owner, &refusal);
    if (fd < 0) throw JournalError(refusal);
    return fd;
}

std::string readAll(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw JournalError(failureText("cannot read", path, errno));
    // Checked before the buffer is allocated, so the file's size cannot demand unbounded memory.
    if (info.st_size > largestJournal) throw JournalError(printable(path) + " is too large");
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw JournalError(failureText("cannot read", path, errno));
        // The file became shorter after fstat; the resize below then drops the zero bytes that
        // were never filled.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

Journal parsedFrom(const std::string& path, std::string_view bytes) {
    try {
        return parseJournal(bytes);
    } catch (const JournalError& error) {
        throw JournalError(printable(path) + ": " + error.what());
    }
}

// A listing or a pruning may hold a shared lock for a moment: a few tries tell that apart
// from a game that holds the journal.
bool lockForWriting(int fd) {
    // Twenty tries 10 ms apart, so a held journal is refused after about 0.2 seconds.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The process that holds the lock on fd's file, as the kernel lists it; 0 when not found.
long lockHolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return 0;
    // Built in the form the kernel's list uses, device numbers in hexadecimal and the inode in
    // decimal, so that a plain string comparison finds the file.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    long holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
        char type[16], mode[16], where[64];
        long pid = 0;
        // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF"; a waiter's line has "->" first.
        if (std::sscanf(line, "%*d: %15s %*s %15s %ld %63s", type, mode, &pid, where) == 4 &&
            std::strcmp(type, "FLOCK") == 0 && std::strcmp(where, file) == 0)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

// The holder as the kernel lists it, or else the last process the journal names.
long holderOf(int fd, const std::string& path) {
    if (const long pid = lockHolder(fd); pid > 0) return pid;
    try {
        const Journal journal = parseJournal(readAll(fd, path));
        if (!journal.processes.empty()) return journal.processes.back();
    } catch (const JournalError&) {
    }
    return 0;
}

[[noreturn]] void refuseInUse(int fd, const std::string& path) {
    // Looked up before the close, since both ways of finding the holder read through fd.
    const long pid = holderOf(fd, path);
    ::close(fd);
    const std::string who = pid > 0 ? "process " + std::to_string(pid) : "another process";
    throw JournalInUse(printable(path) + " is in use by " + who, pid);
}

}  // namespace

// A pipe of that name must not hold the program, nor a terminal become its own; a link
// could lead anywhere, and a file another user can change is no record of this user's
// voyage.
int openJournal(const std::string& path, int flags, Owner owner, std::string* refusal) {
    const auto refuse = [&](const std::string& reason) {
        if (refusal) *refusal = reason;
        return -1;
    };
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        // Saved because lstat may overwrite errno. ELOOP can also come from links in the
        // directories above, so lstat confirms that the last name itself is a link.
        const int error = errno;
        struct stat entry {};
        if (error == ELOOP && ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return refuse(printable(path) + " is a symbolic link, not a journal");
        return refuse(failureText("cannot open", path, error));
    }
    struct stat info {};
    std::string reason;
    // The checks ask about the open descriptor, not the path, so they describe the very file that
    // will be used even if the name is changed meanwhile.
    if (::fstat(fd, &info) != 0) {
        reason = failureText("cannot open", path, errno);
    } else if (!S_ISREG(info.st_mode)) {
        reason = printable(path) + " is not a journal file";
    } else if (owner == Owner::User && info.st_uid != ::geteuid()) {
        reason = printable(path) + " belongs to another user";
    }
    if (!reason.empty()) {
        ::close(fd);
        return refuse(reason);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

JournalWriter JournalWriter::create(const std::string& path, std::string_view version) {
    // O_EXCL makes an existing file an error, so no earlier journal is ever overwritten here.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw JournalError(failureText("cannot create", path, errno));
    // From here the writer owns fd, and the throws below close it through its destructor.
    JournalWriter writer(fd, path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw JournalError(failureText("cannot lock", path, error));
    }
    const std::time_t now = std::time(nullptr);
    // Header and process line go in one append, and the file is removed again if that fails, so no
    // journal is left without its start.
    writer.append(journalHeader(version, now) + processLine(::getpid(), now));
    if (writer.failed()) {
        ::unlink(path.c_str());
        throw JournalError(writer.failure());
    }
    const auto slash = path.rfind('/');
    // The slash is kept, so "/a" gives "/" rather than an empty name; a path without one means the
    // current directory.
    syncDirectory(slash == std::string::npos ? "." : path.substr(0, slash + 1));
    return writer;
}

JournalWriter JournalWriter::takeUp(const std::string& path, Journal& journal) {
    const int fd = openRegular(path, O_RDWR | O_APPEND);
    // Locked before reading, so no other game can append between the read and the cut below. No
    // writer owns fd yet, which is why refuseInUse closes it.
    if (!lockForWriting(fd)) refuseInUse(fd, path);
    JournalWriter writer(fd, path);
    const std::string bytes = readAll(fd, path);
    journal = parsedFrom(path, bytes);
    // With 500 bytes read and 480 of them complete, the file is cut to 480, and O_APPEND puts the
    // next record right there.
    if (journal.completeLength < bytes.size() &&
        ::ftruncate(fd, static_cast<off_t>(journal.completeLength)) != 0) {
        throw JournalError(failureText("cannot mend", path, errno));
    }
    return writer;
}

JournalWriter JournalWriter::whenFirstWritten(std::function<std::string()> place,
                                              std::string_view version) {
    JournalWriter writer(-1, "");
    writer.place_ = std::move(place);
    writer.version_ = version;
    return writer;
}

void JournalWriter::begin() {
    // Taken out before the attempt, so it is made only once: if create fails, later appends find
    // the failure and no place to try again.
    const auto place = std::move(place_);
    place_ = nullptr;
    try {
        *this = create(place(), version_);
    } catch (const JournalError& error) {
        failure_ = error.what();
    }
}

JournalWriter::JournalWriter(JournalWriter&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      failure_(std::move(other.failure_)),
      begun_(other.begun_),
      place_(std::move(other.place_)),
      version_(std::move(other.version_)) {
    // Leaves the old object without a descriptor, so its destructor does not close the one now in
    // use here.
    other.fd_ = -1;
}

JournalWriter& JournalWriter::operator=(JournalWriter&& other) noexcept {
    // Without this test, assigning a writer to itself would close its own descriptor and drop the
    // lock.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        failure_ = std::move(other.failure_);
        begun_ = other.begun_;
        place_ = std::move(other.place_);
        version_ = std::move(other.version_);
        other.fd_ = -1;
    }
    return *this;
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::append(std::string_view records) {
    if (place_) begin();
    if (failed() || fd_ < 0) return;
    int error = writeAll(fd_, records);
    // Reached only when every byte was written; a failed sync counts as a failed write, since the
    // record may not be on disk.
    if (error == 0) error = syncData(fd_);
    if (error != 0) failure_ = failureText("cannot write", path_, error);
}

std::string readJournalFile(const std::string& path, Owner owner) {
    const int fd = openRegular(path, O_RDONLY, owner);
    // The descriptor is a bare number here, so both the normal path and the exception path must
    // close it.
    try {
        std::string bytes = readAll(fd, path);
        ::close(fd);
        return bytes;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

Journal loadJournal(const std::string& path, Owner owner) {
    return parsedFrom(path, readJournalFile(path, owner));
}

bool journalInUse(const std::string& path) {
    const int fd = openJournal(path, O_RDONLY);
    if (fd < 0) return false;
    // Only EWOULDBLOCK means that someone holds a conflicting lock; other failures count as not in
    // use. A shared lock gained here goes with the close.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

long journalHolder(const std::string& path) {
    // No lock is taken, so asking cannot get in the way of a game that is starting.
    const int fd = openJournal(path, O_RDONLY);
    if (fd < 0) return 0;
    const long pid = holderOf(fd, path);
    ::close(fd);
    return pid;
}

// A directory that cannot be synced still holds the journal; only a power cut in the next
// moments could lose its name, so the voyage goes on.
void syncDirectory(const std::string& directory) {
    // A new file's name is stored in its directory, which syncing the file's own data need not
    // cover.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace quirdal
