#include "platform/keyboard_pace.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace quirdal {

ReplayPace::Control KeyboardPace::wait(int milliseconds) {
    if (fd_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return Control::Go;
    }
    pollfd keyboard{fd_, POLLIN, 0};
    const int ready = ::poll(&keyboard, 1, milliseconds);
    // A signal cuts the wait short, so that the output acts on it at its next flush.
    if (ready <= 0) return Control::Go;
    unsigned char keys[64];
    const ssize_t n = ::read(fd_, keys, sizeof keys);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Control::Go;
    if (n <= 0) {
        // The keyboard is gone: the replay goes on unwatched.
        fd_ = -1;
        return Control::Go;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (keys[i] == 'q' || keys[i] == 'Q' || keys[i] == 3) {
            interrupted_ = keys[i] == 3;
            return Control::Stop;
        }
    }
    return Control::Skip;
}

}  // namespace quirdal
