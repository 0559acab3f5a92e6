#pragma once

#include <string>

#include "console/devices.h"
#include "core/voyage_observer.h"

namespace quirdal {

// A whole run of the game on a console over these devices, as the program, its tests, its
// benchmarks and its fuzzers play it: the observer hears each mission's end, and the
// instructions are looked for in `dataDirectory` (empty: the current directory only). The
// exit status.
int runGame(OutputDevice& output, InputDevice& input, VoyageObserver* observer = nullptr,
            const std::string& dataDirectory = {});

}  // namespace quirdal
