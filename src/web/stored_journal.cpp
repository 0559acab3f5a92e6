#include "web/stored_journal.h"

#include <utility>

#include "journal/journal_format.h"

namespace quirdal {

namespace {
constexpr std::string_view refused = "the browser's storage refused the journal (it may be full)";
}  // namespace

std::string StoredJournal::nameFor(std::time_t started, long page) {
    return "voyage-" + journalStamp(started) + "-" + std::to_string(page) + ".journal";
}

StoredJournal StoredJournal::takeUp(JournalShelf& shelf, std::string name, long page) {
    StoredJournal journal(shelf, "", page);
    journal.name_ = std::move(name);
    journal.prefaceWith(processLine(page, std::time(nullptr)));
    return journal;
}

void StoredJournal::begin() {
    const std::time_t now = std::time(nullptr);
    name_ = nameFor(now, page_);
    if (!shelf_.create(name_, journalHeader(version_, now) + processLine(page_, now)))
        failure_ = refused;
}

void StoredJournal::append(std::string_view records) {
    if (name_.empty()) begin();
    if (failed()) return;
    if (!preface_.empty()) pending_ += std::exchange(preface_, {});
    pending_ += records;
    added_ = true;
}

void StoredJournal::commit() {
    if (pending_.empty() || failed()) return;
    if (!shelf_.append(name_, pending_)) failure_ = refused;
    pending_.clear();
}

void StoredJournal::giveUp(const std::string& why) {
    if (name_.empty()) begin();
    if (failed()) return;
    commit();
    if (!failed()) failure_ = why;
}

void StoredJournal::finishVoyage() {
    if (name_.empty()) return;  // the page never began a voyage
    append(endLineText);
    commit();
}

}  // namespace quirdal
