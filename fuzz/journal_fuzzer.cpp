// A journal read from arbitrary bytes, then replayed against the game: the reader takes
// them or refuses them with a JournalError, what it takes writes back as it read it, and a
// replay ends, checked or refused, without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/test_backend.h"
#include "game/new_game.h"
#include "journal/journal_format.h"
#include "journal/voyage_runs.h"

namespace {

// A replay stays short: the title's polls and the answers are bounded here, not in the
// journal, which may hold a long voyage.
constexpr long mostPolls = 20000;
constexpr std::size_t mostEvents = 3000;

int playGame(quirdal::OutputDevice& output, quirdal::InputDevice& input,
             quirdal::VoyageObserver* observer) {
    quirdal::Console console(output, input);
    quirdal::Game game(console, observer);
    return quirdal::runProgram(game);
}

bool sameEvent(const quirdal::JournalEvent& a, const quirdal::JournalEvent& b) {
    return a.kind == b.kind && a.polls == b.polls && a.check == b.check && a.time == b.time &&
           a.question == b.question && a.text == b.text && a.reach == b.reach &&
           a.outcome.ending == b.outcome.ending;
}

void checkWrittenBack(const quirdal::Journal& journal) {
    std::string text = quirdal::journalHeader(journal.version, journal.started);
    for (const quirdal::JournalEvent& event : journal.events)
        text += quirdal::eventLine(event);
    const quirdal::Journal again = quirdal::parseJournal(text);
    if (again.events.size() != journal.events.size()) std::abort();
    for (std::size_t i = 0; i < journal.events.size(); ++i)
        if (!sameEvent(again.events[i], journal.events[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quirdal::Journal journal;
    try {
        journal = quirdal::parseJournal(bytes);
    } catch (const quirdal::JournalError&) {
        return 0;
    }
    const std::size_t complete = journal.completeLength;
    if (complete > size || complete == 0 || bytes[complete - 1] != '\n') std::abort();
    checkWrittenBack(journal);

    long polls = 0;
    for (const quirdal::JournalEvent& event : journal.events)
        polls += event.polls;
    if (polls > mostPolls || journal.events.size() > mostEvents) return 0;
    try {
        quirdal::verifyJournal(journal, playGame);
    } catch (const quirdal::JournalError&) {
    }
    return 0;
}
