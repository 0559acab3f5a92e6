#pragma once

#include <optional>
#include <string>

#include "console/devices.h"

namespace quirdal {

// --galaxy N: the title's key wait finds no key N times before it asks the player's device,
// as if the player had waited that long. Those polls are not shown one by one: the screen is
// brought up to date when the device is first asked.
class WaitedTitle final : public InputDevice {
  public:
    WaitedTitle(InputDevice& device, long polls) : device_(device), polls_(polls) {}
    KeyPoll pollKey(LineEditorHost& host, const Question& question) override {
        if (polls_ > 0) {
            --polls_;
            return KeyPoll::None;
        }
        return device_.pollKey(host, question);
    }
    std::optional<std::string> readLine(LineEditorHost& host, const Question& question) override {
        return device_.readLine(host, question);
    }
    // The waits it answers itself need no output flushed: the screen is brought up to date
    // once the device is asked.
    InputTraits traits() const override {
        InputTraits traits = device_.traits();
        traits.flushesBeforeWaiting = traits.flushesBeforeWaiting || polls_ > 0;
        return traits;
    }

  private:
    InputDevice& device_;
    long polls_;
};

}  // namespace quirdal
