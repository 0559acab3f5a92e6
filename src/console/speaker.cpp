#include "console/speaker.h"

#include <chrono>
#include <thread>

namespace quirdal {

// Silent for now: a tone is its duration.
struct Speaker::Impl {};

Speaker::Speaker() : impl_(std::make_unique<Impl>()) {}
Speaker::~Speaker() = default;

void Speaker::tone(int, int ticks) {
    if (ticks <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(ticks / 18.2));
}

}  // namespace quirdal
