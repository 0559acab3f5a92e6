#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "journal/journal_format.h"

namespace quirdal {

// One mission of the log of voyages, as its journal tells it.
struct VoyageEntry {
    std::time_t start = 0;
    std::string skill;    // Beginner, Average, Expert; "-" before the skill was chosen
    std::string outcome;  // an ending, or interrupted, playing, left (the input ended)
    std::string klingons, stardates, rating, score;  // "-" without an outcome
    long commands = 0;
    std::string file;
};

// The missions of one journal, in the order they were played. `inUse`: a game holds it.
std::vector<VoyageEntry> voyagesOf(const Journal& journal, bool inUse, const std::string& file);

// The log of voyages as a table, newest first: a heading, then a row for each mission.
std::string voyageTable(const std::vector<VoyageEntry>& entries);

// The log of the journals in `directory`: the table, or a line saying there is none. A
// journal that cannot be read has a row that says so.
std::string voyageLog(const std::string& directory);

}  // namespace quirdal
