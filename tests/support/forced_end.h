#pragma once

#include <optional>

#include "platform/descriptors.h"

namespace quirdal::testing {

// How `step` ended the program: the ForcedEnd it threw, or nullopt when it returned.
template <typename Step>
std::optional<ForcedEnd> forcedEndOf(Step step) {
    try {
        step();
    } catch (const ForcedEnd& end) {
        return end;
    }
    return std::nullopt;
}

}  // namespace quirdal::testing
