#include <gtest/gtest.h>

#include "journal/journal_file.h"
#include "journal/recording_input.h"
#include "journal/voyage_runs.h"
#include "journal_fixture.h"

namespace quirdal::testing {
namespace {

// The voyage goes on where the journal stops: the live keyboard gives whatever the journal
// does not hold.
struct Resumed {
    std::string transcript;
    std::vector<RecordingOutput::Tone> tones;
};

Resumed resumeFrom(JournalWriter& writer, const Journal& journal) {
    std::size_t answers = 0;
    bool key = false;
    for (const JournalEvent& event : journal.events) {
        answers += event.kind == JournalEvent::Kind::Answer;
        key = key || event.kind == JournalEvent::Kind::Key;
    }
    ScriptedInput keyboard;
    scriptVoyage(keyboard, answers, !key);
    RecordingOutput output;
    resumeVoyage(
        writer, journal, playGame,
        [&] {
            return PlayerDevices{&output, &keyboard};
        },
        ReplayShown::AsTranscript);
    output.flush(1, 1);
    return {output.transcript(), output.tones()};
}

// What replay compares in two journals: every event but the time of the key.
std::vector<std::string> eventsOf(const Journal& journal) {
    std::vector<std::string> lines;
    for (JournalEvent event : journal.events) {
        event.time = 0;
        lines.push_back(eventLine(event));
    }
    return lines;
}

// A journal cut at any byte, as a crash or a power cut leaves it: cut in its header it is
// refused; cut after the farewell's command it had ended; cut anywhere else it resumes at its
// last complete line, and the voyage goes on exactly as if it had never stopped.
TEST(JournalResume, EveryPrefixOfAJournalResumesOrIsRefused) {
    TemporaryDirectory dir;
    const std::string original = dir.file("original.journal");
    ScriptedInput input;
    scriptVoyage(input);
    PlayedVoyage played;
    {
        JournalWriter writer = JournalWriter::create(original, "test");
        played = playScripted(input, &writer);
    }
    const Journal whole = parseJournal(played.journal);
    std::size_t headerEnd = 0;
    for (int line = 0; line < 3; ++line)
        headerEnd = played.journal.find('\n', headerEnd) + 1;
    const std::size_t farewellEnd = played.journal.find("\noutcome ") + 1;

    const std::string cut = dir.file("cut.journal");
    for (std::size_t length = 0; length < played.journal.size(); ++length) {
        SCOPED_TRACE(length);
        writeFile(cut, played.journal.substr(0, length));
        Journal journal;
        try {
            JournalWriter writer = JournalWriter::takeUp(cut, journal);
            const Resumed resumed = resumeFrom(writer, journal);
            EXPECT_GE(length, headerEnd);
            EXPECT_LT(length, farewellEnd);
            EXPECT_EQ(resumed.transcript, played.transcript);
            EXPECT_EQ(resumed.tones, played.tones);
        } catch (const JournalError& error) {
            const std::string why = error.what();
            if (length >= headerEnd) {
                EXPECT_GE(length, farewellEnd) << why;
                EXPECT_EQ(why, "that voyage had already ended");
            }
        }
        // The journal is whole again, ended, and holds what the uninterrupted one holds.
        if (length >= headerEnd) {
            const Journal after = parseJournal(readFile(cut));
            EXPECT_TRUE(after.ended);
            EXPECT_EQ(eventsOf(after), eventsOf(whole));
        }
    }
}

TEST(JournalResume, AResumedVoyageIsTheSameJournalsProcess) {
    TemporaryDirectory dir;
    const std::string path = dir.file("v.journal");
    ScriptedInput input;
    input.addKey(3);
    input.addLines({"n", "a", "S"});
    {
        JournalWriter writer = JournalWriter::create(path, "test");
        JournalRecorder recorder(writer, &input);
        RecordingOutput output;
        playGame(output, recorder);  // the input ends without the end mark: cut short
    }
    Journal journal;
    JournalWriter writer = JournalWriter::takeUp(path, journal);
    EXPECT_FALSE(journal.ended);
    EXPECT_EQ(journal.processes.size(), 1u);
    // Held by this writer: a second taker is refused and told who holds it.
    Journal again;
    try {
        JournalWriter::takeUp(path, again);
        ADD_FAILURE() << "taken twice";
    } catch (const JournalInUse& error) {
        EXPECT_EQ(error.pid, getpid());
        EXPECT_EQ(std::string(error.what()),
                  path + " is in use by process " + std::to_string(getpid()));
    }
    EXPECT_TRUE(journalInUse(path));
    EXPECT_EQ(parseJournal(readFile(path)).processes.size(), 2u);
}

}  // namespace
}  // namespace quirdal::testing
