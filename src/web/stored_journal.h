#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "journal/journal_sink.h"
#include "web/page.h"

namespace quirdal {

// A voyage's journal kept on the page's shelf, in the program's own format: records appended
// as the recorder gives them, handed to the shelf at each commit (an answer at a time, as a
// keyboard's are committed). A new journal is made only when its first record comes (the
// title's key), so a page left at the title keeps none; like the program's, it starts with
// its header and the line of the page that wrote it, the page's number standing for a
// process.
class StoredJournal final : public JournalSink {
  public:
    StoredJournal(JournalShelf& shelf, std::string version, long page)
        : shelf_(shelf), version_(std::move(version)), page_(page) {}
    // A journal on the shelf taken up again: this page's line goes before the first record
    // it appends.
    static StoredJournal takeUp(JournalShelf& shelf, std::string name, long page);

    void append(std::string_view records) override;
    void commit() override;
    void prefaceWith(std::string records) override { preface_ = std::move(records); }
    bool added() const override { return added_; }
    void giveUp(const std::string& why) override;
    void finishVoyage() override;
    bool failed() const override { return !failure_.empty(); }

    // The journal's name on the shelf; empty until it is made.
    const std::string& name() const { return name_; }
    const std::string& failure() const { return failure_; }

    // A new journal's name, as the program names the journals of its state directory.
    static std::string nameFor(std::time_t started, long page);

  private:
    void begin();

    JournalShelf& shelf_;
    std::string version_;
    long page_;
    std::string name_;
    std::string preface_;
    std::string pending_;
    std::string failure_;
    bool added_ = false;
};

}  // namespace quirdal
