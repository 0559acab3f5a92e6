#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace quirdal {

// Where the journals are kept: $XDG_STATE_HOME/quirdal, or ~/.local/state/quirdal when
// XDG_STATE_HOME is unset, empty or not an absolute path. Empty when no home is known.
std::string stateDirectory();

// Creates the directory and every missing parent, private to the user (0700). A directory
// already there that is the user's own is made private (group and others lose their
// rights); parents already there are left as they are. Throws JournalError when it cannot
// be made or written, or is not the user's own: a symbolic link, not a directory, or
// another user's.
void makeStateDirectory(const std::string& directory);

// A journal's name: its start (UTC) and its process, so that names sort by age.
std::string journalName(std::time_t started, long pid);

// The journals of the directory, newest first, as paths; none when it is not there. Throws
// JournalError when it is there but not the user's own, as makeStateDirectory refuses it.
std::vector<std::string> journalsIn(const std::string& directory);

// The state directory keeps this many of the latest journals.
inline constexpr std::size_t journalsKept = 200;

// Removes the journals beyond the newest `keep` that ended or never reached a voyage. An
// interrupted voyage is kept however old, and a journal a game holds is never touched, nor
// one that is not the user's own. Throws JournalError as journalsIn does.
void pruneJournals(const std::string& directory, std::size_t keep = journalsKept);

// The interrupted voyages no game holds, newest first, of the user's own journals. The
// processes that hold others are added to `heldBy` when it is given. Throws JournalError as
// journalsIn does.
std::vector<std::string> interruptedVoyages(const std::string& directory,
                                            std::vector<long>* heldBy = nullptr);

}  // namespace quirdal
