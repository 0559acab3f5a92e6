#pragma once

// A private tmux server for the tests that need a real terminal emulator and its panes:
// its own socket and no configuration, a detached session of 80 x 25, and panes that stay
// after their program ends, so that their last screen can be read.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quirdal::testing {

class TmuxServer {
  public:
    TmuxServer();
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    bool running() const { return running_; }

    // A new window running the program with `arguments`, its state directory under
    // `stateHome`; returns the pane.
    std::string startProgram(const std::vector<std::string>& arguments,
                             const std::string& stateHome);
    // Keys typed as they are, or tmux key names (Enter, C-c).
    void type(const std::string& pane, const std::string& text);
    void press(const std::string& pane, const std::string& key);
    // The pane's screen as lines of text with their colours (capture-pane -e), and where its
    // cursor stands.
    std::string screen(const std::string& pane);
    std::pair<int, int> cursor(const std::string& pane);
    // The screen without colours.
    std::string text(const std::string& pane);
    int pid(const std::string& pane);
    void killPane(const std::string& pane);

  private:
    std::string tmux(std::vector<std::string> arguments);
    std::string display(const std::string& pane, const std::string& format);

    std::string socket_;
    bool running_ = false;
};

// Waits until `done` holds, looking every 20 ms, for at most `limit`.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace quirdal::testing
