#include "journal/voyage_log.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/input_rules.h"
#include "journal/journal_file.h"
#include "journal/state_directory.h"

namespace quirdal {

namespace {

std::string skillName(float skill) {
    if (skill == 9) return "Expert";
    if (skill == 3) return "Average";
    return "Beginner";
}

// The skill as set-up reads the answer: A is Average, E Expert, anything else Beginner.
std::string skillAnswered(const std::string& answer) {
    const auto text = parseTextAnswer(answer);
    if (!text) return {};
    const std::string skill = toUpper(*text);
    return skillName(skill == "E" ? 9 : skill == "A" ? 3 : 1);
}

std::string outcomeName(MissionEnding ending) {
    std::string name(endingName(ending));
    std::replace(name.begin(), name.end(), '-', ' ');
    return name;
}

// When a mission started, as the player's clock shows it.
std::string localTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : "-";
}

std::string fileName(const std::string& path) {
    return printable(path.substr(path.rfind('/') + 1));
}

std::string padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

std::vector<VoyageEntry> voyagesOf(const Journal& journal, bool inUse, const std::string& file) {
    std::vector<VoyageEntry> entries;
    bool open = false;  // the last mission has no outcome yet
    for (const JournalEvent& event : journal.events) {
        if (event.kind == JournalEvent::Kind::Key) {
            entries.push_back({event.time, "-", "", "-", "-", "-", "-", 0, file});
            open = true;
            continue;
        }
        if (entries.empty()) continue;
        VoyageEntry& entry = entries.back();
        if (event.kind == JournalEvent::Kind::Outcome) {
            const MissionOutcome& o = event.outcome;
            entry.skill = skillName(o.skill);
            entry.outcome = outcomeName(o.ending);
            entry.klingons = journalNumber(o.klingonsDestroyed);
            entry.stardates = journalNumber(o.stardatesUsed);
            entry.rating = journalNumber(o.rating);
            entry.score = journalNumber(o.score);
            open = false;
        } else if (event.question == JournalEvent::Question::Command) {
            ++entry.commands;
        } else if (event.question == JournalEvent::Question::Skill) {
            if (const std::string skill = skillAnswered(event.text); !skill.empty())
                entry.skill = skill;
        }
    }
    if (open) {
        entries.back().outcome = journal.ended ? "left" : inUse ? "playing" : "interrupted";
    }
    return entries;
}

std::string voyageTable(const std::vector<VoyageEntry>& entries) {
    // Newest first: an order of indices, the entries themselves left where they are.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].start > entries[b].start;
    });
    struct Column {
        const char* heading;
        std::size_t width;
        bool right;
    };
    const Column columns[] = {{"Start", 16, false},  {"Skill", 8, false},    {"Outcome", 13, false},
                              {"Klingons", 8, true}, {"Stardates", 9, true}, {"Rating", 9, true},
                              {"Score", 6, true},    {"Commands", 8, true},  {"File", 0, false}};
    auto row = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) line += "  ";
            line += padded(cells[i], columns[i].width, columns[i].right);
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line + "\n";
    };
    std::vector<std::string> headings;
    for (const Column& column : columns)
        headings.emplace_back(column.heading);
    std::string table = row(headings);
    for (const std::size_t i : order) {
        const VoyageEntry& e = entries[i];
        table += row({e.start ? localTime(e.start) : "-", e.skill, e.outcome, e.klingons,
                      e.stardates, e.rating, e.score, std::to_string(e.commands), e.file});
    }
    return table;
}

std::string voyageLog(const std::string& directory) {
    std::vector<VoyageEntry> entries;
    for (const std::string& path : journalsIn(directory)) {
        const std::string file = fileName(path);
        try {
            const Journal journal = loadJournal(path);
            const auto missions = voyagesOf(journal, journalInUse(path), file);
            entries.insert(entries.end(), missions.begin(), missions.end());
        } catch (const JournalError&) {
            entries.push_back({0, "-", "unreadable", "-", "-", "-", "-", 0, file});
        }
    }
    if (entries.empty()) return "No voyages recorded in " + printable(directory) + ".\n";
    return voyageTable(entries);
}

}  // namespace quirdal
