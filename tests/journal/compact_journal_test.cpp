// The compact journal keeps its bytes in full chunks that copies share and a tail of its own:
// whatever the chunks, its bytes are the events recorded in order, a copy of any beginning of
// it holds exactly that beginning, and what one records after is never seen by the other.
#include "journal/compact_journal.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

namespace quirdal {
namespace {

JournalEvent answerEvent(const std::string& text, std::size_t typedFurther = 0) {
    JournalEvent event;
    event.kind = JournalEvent::Kind::Answer;
    event.question = QuestionKind::Command;
    event.text = text;
    event.reach = text.size() + typedFurther;
    return event;
}

JournalEvent keyEvent(long polls, std::time_t time) {
    JournalEvent event;
    event.kind = JournalEvent::Kind::Key;
    event.question = QuestionKind::TitleKey;
    event.polls = polls;
    event.time = time;
    return event;
}

// The bytes of the events as the journal's form writes them, by hand: a key is 'k', its polls
// and its time; an answer 'a', its kind, its length, its text and how much further it was
// typed (every count here below 128, so one byte each).
std::string bytesOf(const std::vector<JournalEvent>& events) {
    std::string bytes;
    for (const JournalEvent& e : events) {
        if (e.kind == JournalEvent::Kind::Key) {
            bytes += {'k', static_cast<char>(e.polls), static_cast<char>(e.time)};
        } else {
            bytes += {'a', static_cast<char>(*e.question), static_cast<char>(e.text.size())};
            bytes += e.text;
            bytes += static_cast<char>(e.reach - e.text.size());
        }
    }
    return bytes;
}

// Events of every size up to a hundred bytes, enough of them to fill a few chunks.
std::vector<JournalEvent> manyEvents(std::size_t bytes, char letter) {
    std::vector<JournalEvent> events{keyEvent(7, 100)};
    for (std::size_t i = 0; bytesOf(events).size() < bytes; ++i)
        events.push_back(answerEvent(std::string(i * 37 % 100, letter), i % 3));
    return events;
}

TEST(CompactJournal, ItsBytesAreItsEventsInOrderAcrossItsChunks) {
    const std::vector<JournalEvent> events = manyEvents(5 * CompactJournal::chunkBytes, 'S');
    CompactJournal journal;
    for (const JournalEvent& event : events)
        journal.record(event);
    const std::string expected = bytesOf(events);
    EXPECT_EQ(journal.size(), expected.size());
    EXPECT_EQ(journal.bytes(), expected);
    std::string room;
    for (std::size_t at = 0; at <= expected.size(); at += 61)
        ASSERT_EQ(journal.from(at, room), expected.substr(at)) << "from " << at;
    EXPECT_EQ(journal.from(expected.size(), room), "");
    // Read back, they are the events recorded.
    CompactEvents read(expected);
    std::size_t count = 0;
    for (; read.current(); read.advance(), ++count) {
        ASSERT_LT(count, events.size());
        EXPECT_EQ(read.current()->text, events[count].text) << count;
        EXPECT_EQ(read.current()->reach, events[count].reach) << count;
    }
    EXPECT_EQ(count, events.size());
}

// A copy of each beginning (within a chunk, at a chunk's end, past the last chunk, all of it):
// it holds that beginning alone, and the two go on apart.
TEST(CompactJournal, ACopyOfAnyBeginningHoldsItAndGoesOnApart) {
    const std::vector<JournalEvent> events = manyEvents(3 * CompactJournal::chunkBytes + 500, 'L');
    const std::string all = bytesOf(events);
    CompactJournal journal;
    for (const JournalEvent& event : events)
        journal.record(event);
    const std::vector<JournalEvent> more = manyEvents(2 * CompactJournal::chunkBytes, 'D');
    const std::string added = bytesOf(more);
    for (std::size_t length = 0; length <= all.size() + 1; length += length % 512 < 8 ? 1 : 97) {
        const std::size_t kept = std::min(length, all.size());
        CompactJournal copy;
        copy.record(answerEvent("what it held before"));
        copy.takeUp(journal, length);
        ASSERT_EQ(copy.bytes(), all.substr(0, kept)) << length;
        // A copy of the copy, then each goes its own way.
        CompactJournal again = copy;
        for (const JournalEvent& event : more)
            copy.record(event);
        again.record(answerEvent("another way"));
        ASSERT_EQ(copy.bytes(), all.substr(0, kept) + added) << length;
        ASSERT_EQ(again.bytes(), all.substr(0, kept) + bytesOf({answerEvent("another way")}));
        std::string room;
        ASSERT_EQ(copy.from(kept, room), added) << length;
    }
    EXPECT_EQ(journal.bytes(), all);
    // A journal taken up from bytes holds them, and records after them.
    CompactJournal fromBytes;
    fromBytes.assign(all);
    fromBytes.record(answerEvent("next"));
    EXPECT_EQ(fromBytes.bytes(), all + bytesOf({answerEvent("next")}));
    fromBytes.takeUp(fromBytes, 10);
    EXPECT_EQ(fromBytes.bytes(), all.substr(0, 10));
}

// A journal of thousands of chunks is let go on a small stack: its chunks are not freed by a
// chain of calls as long as the journal.
TEST(CompactJournal, ALongJournalIsLetGoWithoutDeepCalls) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 << 10);
    auto* journal = new CompactJournal;
    const JournalEvent big = answerEvent(std::string(CompactJournal::chunkBytes, 'x'));
    for (int i = 0; i < 4000; ++i)
        journal->record(big);
    ASSERT_GT(journal->size(), 4000 * CompactJournal::chunkBytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* held) -> void* {
                      delete static_cast<CompactJournal*>(held);
                      return nullptr;
                  },
                  journal),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace
}  // namespace quirdal
