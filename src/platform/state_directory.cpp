#include "platform/state_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/input_rules.h"
#include "journal/journal_format.h"
#include "platform/journal_file.h"

namespace quirdal {

namespace {

constexpr std::string_view namePrefix = "voyage-";
constexpr std::string_view nameSuffix = ".journal";
// A voyage that ended, though its journal could not be written to its end.
constexpr std::string_view unsavedSuffix = ".unsaved";

bool isJournalName(std::string_view name) {
    return name.size() > namePrefix.size() + nameSuffix.size() && name.starts_with(namePrefix) &&
           (name.ends_with(nameSuffix) || name.ends_with(unsavedSuffix));
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return {};
}

// Removes a journal only while holding its lock, so that no game can have it meanwhile.
void removeIfUnheld(const std::string& path) {
    const int fd = openJournalFile(path, O_RDONLY);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const JournalStanding standing = journalStanding(path);
        if (standing != JournalStanding::Open && standing != JournalStanding::Unreadable)
            ::unlink(path.c_str());
    }
    ::close(fd);
}

// The directory itself, never what a link names, so that what is checked is what is read
// and written: -1 when it is not there; its mode in `mode` when given. Throws JournalError
// when it is not a directory of the user's own.
int openStateDirectory(const std::string& directory, mode_t* mode = nullptr) {
    const std::string shown = printable(directory);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return -1;
        struct stat entry {};
        const bool there = ::lstat(directory.c_str(), &entry) == 0;
        if (there && S_ISLNK(entry.st_mode))
            throw JournalError(shown + " is a symbolic link, not a private directory");
        if (there && !S_ISDIR(entry.st_mode)) throw JournalError(shown + " is not a directory");
        throw JournalError("cannot open " + shown + ": " + std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        throw JournalError(shown + " belongs to another user");
    }
    if (mode) *mode = info.st_mode;
    return fd;
}

}  // namespace

std::string stateDirectory() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/quirdal";
    const std::string home = homeDirectory();
    if (home.empty()) return {};
    return home + "/.local/state/quirdal";
}

void makeStateDirectory(const std::string& directory) {
    if (directory.empty()) throw JournalError("no home directory to keep the journal in");
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw JournalError("cannot create " + printable(part) + ": " + std::strerror(errno));
        }
        if (slash == std::string::npos) break;
    }
    mode_t mode = 0;
    const int fd = openStateDirectory(directory, &mode);
    if (fd < 0)
        throw JournalError("cannot open " + printable(directory) + ": " + std::strerror(ENOENT));
    // Made by an older game, by hand, or under a loose umask: the journals are the user's
    // alone all the same.
    const bool madePrivate = (mode & 077) == 0 || ::fchmod(fd, mode & 0700) == 0;
    const int error = errno;
    ::close(fd);
    if (!madePrivate)
        throw JournalError("cannot make " + printable(directory) +
                           " private: " + std::strerror(error));
    if (::access(directory.c_str(), W_OK | X_OK) != 0)
        throw JournalError("cannot write in " + printable(directory) + ": " + std::strerror(errno));
}

std::string journalName(std::time_t started, long pid) {
    return std::string(namePrefix) + journalStamp(started) + "-" + std::to_string(pid) +
           std::string(nameSuffix);
}

std::vector<std::string> journalsIn(const std::string& directory) {
    std::vector<std::string> names;
    const int fd = openStateDirectory(directory);
    if (fd < 0) return names;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir))
            if (isJournalName(entry->d_name)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    for (std::string& name : names)
        name = directory + "/" + name;
    return names;
}

void pruneJournals(const std::string& directory, std::size_t keep) {
    const std::vector<std::string> journals = journalsIn(directory);
    for (std::size_t i = keep; i < journals.size(); ++i)
        removeIfUnheld(journals[i]);
}

std::vector<std::string> interruptedVoyages(const std::string& directory,
                                            std::vector<long>* heldBy) {
    std::vector<std::string> found;
    for (const std::string& path : journalsIn(directory)) {
        if (journalStanding(path) != JournalStanding::Open) continue;
        if (!journalInUse(path)) {
            found.push_back(path);
        } else if (heldBy) {
            heldBy->push_back(journalHolder(path));
        }
    }
    return found;
}

}  // namespace quirdal
