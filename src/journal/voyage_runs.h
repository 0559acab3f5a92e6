#pragma once

#include <functional>

#include "console/devices.h"
#include "journal/journal_file.h"
#include "journal/journal_replay.h"

namespace quirdal {

// How the program plays a voyage: the whole run on a console over these devices, returning
// the exit status.
using PlayGame = std::function<int(OutputDevice&, InputDevice&)>;

// A voyage played with a journal: the recorder between the game and the keyboard, and "end"
// once the game has said goodbye.
int playRecorded(JournalWriter& writer, const PlayGame& play, OutputDevice& output,
                 InputDevice& keyboard);

// Replays the journal into nothing, and throws JournalDiverged when it does not replay (the
// game goes another way, or ends before the journal does). True when the game still asks
// for input where the journal stops.
bool verifyJournal(const Journal& journal, const PlayGame& play);

// Where a resumed voyage goes on: the player's screen and keyboard, made when needed.
struct PlayerDevices {
    OutputDevice* output = nullptr;
    InputDevice* input = nullptr;
};

enum class ReplayShown {
    Silently,      // the player sees the screen the journal stops at, redrawn whole
    AsTranscript,  // the replayed part is written out as it happens (plain output)
};

// Continues the voyage of `journal`, taken up by `writer`: its input replayed (checked
// first), then the player's keyboard behind the recorder, appending to the same journal.
// `player` runs once, when the journal is used up. Throws JournalDiverged, or JournalError
// when the voyage had already ended.
int resumeVoyage(JournalWriter& writer, const Journal& journal, const PlayGame& play,
                 const std::function<PlayerDevices()>& player, ReplayShown shown);

// Plays a journal that verifyJournal passed back onto `output`; with `pace`, at a watchable
// pace that a key skips to the end or stops. A voyage the journal does not see end shows no
// farewell. Writes nothing.
int replayVoyage(const Journal& journal, const PlayGame& play, OutputDevice& output,
                 ReplayPace* pace);

}  // namespace quirdal
