#pragma once

namespace quirdal {

// How a mission ended, with the figures of its summary. Dead in space is its own ending,
// whatever the summary printed after it.
enum class MissionEnding { Victory, Destroyed, TimeOut, DeadInSpace, Abandoned };
struct MissionOutcome {
    MissionEnding ending = MissionEnding::Abandoned;
    float skill = 0;
    float klingonsDestroyed = 0;
    float stardatesUsed = 0;
    float rating = 0;
    float score = 0;
    bool operator==(const MissionOutcome&) const = default;
};

// Whatever follows the voyage from outside the game (its journal, for one): told how each
// mission ended, as it ends, before its summary's question.
class VoyageObserver {
  public:
    virtual ~VoyageObserver() = default;
    virtual void missionEnded(const MissionOutcome& outcome) = 0;
    // The command loop has come to its prompt and shown nothing of it yet: from here the
    // voyage can be taken up again by runProgramFrom at Continuation::CommandPrompt.
    virtual void atCommandPrompt() {}
};

}  // namespace quirdal
