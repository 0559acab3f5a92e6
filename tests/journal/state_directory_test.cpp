#include "journal/state_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "journal/journal_file.h"
#include "journal_fixture.h"

namespace quirdal::testing {
namespace {

TEST(StateDirectory, FollowsTheBaseDirectoryRules) {
    const struct {
        std::optional<std::string> state;
        std::string expected;
    } cases[] = {
        {"/srv/state", "/srv/state/quirdal"},
        {std::nullopt, "/home/kirk/.local/state/quirdal"},
        {"", "/home/kirk/.local/state/quirdal"},
        // A relative path is not a base directory: it is ignored.
        {"state", "/home/kirk/.local/state/quirdal"},
    };
    const ScopedVariable home("HOME", "/home/kirk");
    for (const auto& c : cases) {
        const ScopedVariable state("XDG_STATE_HOME", c.state);
        EXPECT_EQ(stateDirectory(), c.expected) << c.state.value_or("(unset)");
    }
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(StateDirectory, IsMadePrivateWithEveryMissingParent) {
    TemporaryDirectory dir;
    mkdir(dir.file("home").c_str(), 0755);
    makeStateDirectory(dir.file("home/.local/state/quirdal"));
    EXPECT_EQ(modeOf(dir.file("home")), 0755u);  // what was there stays as it was
    for (const char* made : {"home/.local", "home/.local/state", "home/.local/state/quirdal"})
        EXPECT_EQ(modeOf(dir.file(made)), 0700u) << made;
    makeStateDirectory(dir.file("home/.local/state/quirdal"));  // and again, nothing to do

    writeFile(dir.file("file"), "");
    EXPECT_THROW(makeStateDirectory(dir.file("file/quirdal")), JournalError);
    EXPECT_THROW(makeStateDirectory(""), JournalError);
}

TEST(StateDirectory, JournalsAreNamedBySecondAndProcessAndListedNewestFirst) {
    EXPECT_EQ(journalName(1777638896, 42), "voyage-20260501-123456-42.journal");
    TemporaryDirectory dir;
    for (const char* name :
         {"voyage-20260501-123456-42.journal", "notes.txt", "voyage-20251231-235959-7.journal",
          "voyage-.journal", "voyage-20260502-000000-9.journal", "voyage-20260502-000000-9.old"})
        writeFile(dir.file(name), "");
    EXPECT_EQ(journalsIn(dir.path()),
              (std::vector<std::string>{dir.file("voyage-20260502-000000-9.journal"),
                                        dir.file("voyage-20260501-123456-42.journal"),
                                        dir.file("voyage-20251231-235959-7.journal")}));
}

const std::string header = "quirdal journal 1\nversion t\nstarted 2026-05-01T12:34:56Z\n";
const std::string key = "key 0 00000000 2026-05-01T12:34:56Z\n";
const std::string ended = header + key + "command 00000000 E\nend\n";
const std::string interrupted = header + key + "command 00000000 S\n";
const std::string empty = header + "process 1 2026-05-01T12:34:56Z\n";

std::string nameOf(int n) {
    return journalName(1777638896 + n, 1);
}

// Pruning keeps the newest, and of the older ones every interrupted voyage, every journal a
// game holds and every file it cannot read; it removes the ended and the empty.
TEST(StateDirectory, PruningRemovesOnlyOldJournalsOfNoFurtherUse) {
    TemporaryDirectory dir;
    for (int n = 10; n < 13; ++n)
        writeFile(dir.file(nameOf(n)), ended);
    writeFile(dir.file(nameOf(1)), ended);
    writeFile(dir.file(nameOf(2)), empty);
    writeFile(dir.file(nameOf(3)), interrupted);
    writeFile(dir.file(nameOf(4)), "garbage\n");
    JournalWriter held = JournalWriter::create(dir.file(nameOf(5)), "t");
    held.append("key 0 00000000 2026-05-01T12:34:56Z\nend\n");

    pruneJournals(dir.path(), 3);
    std::vector<std::string> left;
    for (const std::string& path : journalsIn(dir.path()))
        left.push_back(path.substr(dir.path().size() + 1));
    EXPECT_EQ(left, (std::vector<std::string>{nameOf(12), nameOf(11), nameOf(10), nameOf(5),
                                              nameOf(4), nameOf(3)}));
}

TEST(StateDirectory, InterruptedVoyagesAreTheUnfinishedOnesNoGameHolds) {
    TemporaryDirectory dir;
    writeFile(dir.file(nameOf(1)), interrupted);
    writeFile(dir.file(nameOf(2)), ended);
    writeFile(dir.file(nameOf(3)), empty);
    writeFile(dir.file(nameOf(4)), interrupted);
    writeFile(dir.file(nameOf(5)), interrupted);
    Journal journal;
    const JournalWriter resumed = JournalWriter::takeUp(dir.file(nameOf(5)), journal);
    std::vector<long> heldBy;
    EXPECT_EQ(interruptedVoyages(dir.path(), &heldBy),
              (std::vector<std::string>{dir.file(nameOf(4)), dir.file(nameOf(1))}));
    EXPECT_EQ(heldBy, std::vector<long>{getpid()});
}

}  // namespace
}  // namespace quirdal::testing
