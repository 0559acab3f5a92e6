#include "journal/journal_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "journal_fixture.h"

namespace quirdal::testing {
namespace {

TEST(JournalFile, ANewJournalIsPrivateAndNeverReplacesAFile) {
    TemporaryDirectory dir;
    const mode_t umaskBefore = umask(0);
    const std::string path = dir.file("v.journal");
    {
        JournalWriter writer = JournalWriter::create(path, "1.2.3");
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const Journal journal = parseJournal(readFile(path));
        EXPECT_EQ(journal.version, "1.2.3");
        EXPECT_EQ(journal.processes, std::vector<long>{getpid()});
        EXPECT_TRUE(journal.events.empty());
    }
    umask(umaskBefore);
    const std::string before = readFile(path);
    EXPECT_THROW(JournalWriter::create(path, "1.2.3"), JournalError);
    EXPECT_EQ(readFile(path), before);
    EXPECT_THROW(JournalWriter::create(dir.file("no/such/dir.journal"), "1.2.3"), JournalError);
}

// The disk fills up (here, the file size limit): the voyage goes on, the failure is kept
// for the player, nothing more is written, and what is on disk still reads as a journal.
TEST(JournalFile, AWriteThatFailsIsKeptAndNothingMoreIsWritten) {
    TemporaryDirectory dir;
    const std::string path = dir.file("v.journal");
    JournalWriter writer = JournalWriter::create(path, "t");
    const auto header = readFile(path).size();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{header + 30, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    writer.append("command 00000000 S\n");
    EXPECT_FALSE(writer.failed());
    writer.append("command 00000000 " + std::string(100, 'L') + "\n");
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(writer.failed());
    EXPECT_EQ(writer.failure(), "cannot write " + path + ": File too large");
    writer.append("end\n");
    const std::string written = readFile(path);
    EXPECT_EQ(written.size(), header + 30);
    const Journal journal = parseJournal(written);
    EXPECT_EQ(journal.events.size(), 1u);
    EXPECT_FALSE(journal.ended);
}

TEST(JournalFile, TakingUpCutsATornLineOffBeforeAppending) {
    TemporaryDirectory dir;
    const std::string path = dir.file("v.journal");
    const std::string whole =
        "quirdal journal 1\nversion t\nstarted 2026-05-01T12:34:56Z\n"
        "key 0 00000000 2026-05-01T12:34:56Z\n";
    writeFile(path, whole + "command 0000");
    Journal journal;
    {
        JournalWriter writer = JournalWriter::takeUp(path, journal);
        EXPECT_EQ(journal.completeLength, whole.size());
        EXPECT_TRUE(journalInUse(path));
    }
    EXPECT_FALSE(journalInUse(path));
    const std::string after = readFile(path);
    EXPECT_EQ(after.substr(0, whole.size() + 8), whole + "process ");
    EXPECT_EQ(parseJournal(after).processes, std::vector<long>{getpid()});
}

}  // namespace
}  // namespace quirdal::testing
