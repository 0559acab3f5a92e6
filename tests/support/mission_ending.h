#pragma once

#include <optional>

#include "endgame/mission_end.h"

namespace quirdal::testing {

// How `step` ended the mission: the ending it threw, or nullopt when it returned.
template <typename Step>
std::optional<MissionEnding> endingOf(Step step) {
    try {
        step();
    } catch (const MissionEnded& ended) {
        return ended.ending;
    }
    return std::nullopt;
}

}  // namespace quirdal::testing
