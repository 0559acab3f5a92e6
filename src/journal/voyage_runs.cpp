#include "journal/voyage_runs.h"

#include <unistd.h>

#include <ctime>
#include <optional>

#include "journal/output_gate.h"
#include "journal/recording_input.h"

namespace quirdal {

int playRecorded(JournalWriter& writer, const PlayGame& play, OutputDevice& output,
                 InputDevice& keyboard) {
    JournalRecorder recorder(writer, &keyboard);
    const int status = play(output, recorder);
    // Only goodbye ends a run with status 0; anything else leaves the voyage to resume. A
    // run that ended at the title has no journal to end.
    if (status == 0 && writer.begun()) writer.append(endLineText);
    return status;
}

bool verifyJournal(const Journal& journal, const PlayGame& play) {
    OutputGate nowhere;
    JournalReplay replay(journal, nullptr);
    play(nowhere, replay);
    if (replay.eventsLeft() > 0) {
        const JournalEvent& next = journal.events[journal.events.size() - replay.eventsLeft()];
        throw JournalDiverged("line " + std::to_string(next.line) +
                              ": the voyage ended before the journal did");
    }
    return replay.handedOver();
}

int resumeVoyage(JournalWriter& writer, const Journal& journal, const PlayGame& play,
                 const std::function<PlayerDevices()>& player, ReplayShown shown) {
    if (!verifyJournal(journal, play)) {
        // The game says goodbye within the journal: what is missing is its last records, the
        // farewell's outcome and the end mark.
        OutputGate nowhere;
        JournalRecorder farewell(writer);
        JournalReplay replay(journal, &farewell);
        if (play(nowhere, replay) == 0) writer.append(endLineText);
        throw JournalError("that voyage had already ended");
    }
    writer.append(processLine(::getpid(), std::time(nullptr)));
    if (writer.failed()) throw JournalError(writer.failure());
    OutputGate gate;
    JournalRecorder recorder(writer);
    bool met = false;
    auto meetPlayer = [&] {
        if (met) return;
        met = true;
        const PlayerDevices devices = player();
        gate.connect(*devices.output);
        recorder.setLive(*devices.input);
    };
    if (shown == ReplayShown::AsTranscript) meetPlayer();
    JournalReplay replay(journal, &recorder, [&](LineEditorHost& host) {
        meetPlayer();
        if (shown == ReplayShown::Silently) host.redrawScreen();
    });
    const int status = play(gate, replay);
    if (status == 0) writer.append(endLineText);
    return status;
}

int replayVoyage(const Journal& journal, const PlayGame& play, OutputDevice& output,
                 ReplayPace* pace) {
    OutputGate gate(&output);
    std::optional<JournalReplay> replay;
    replay.emplace(journal, nullptr, [&](LineEditorHost& host) {
        if (replay->skipped() && !gate.passing()) {
            gate.open();
            host.redrawScreen();
        }
        if (!journal.ended) gate.close();
    });
    if (pace) replay->watchAt(*pace, gate);
    return play(gate, *replay);
}

}  // namespace quirdal
