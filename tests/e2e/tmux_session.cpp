/*
 * Drives a tmux server by running the tmux client once per request and reading back what it
 * prints. Each request passes through TmuxServer::tmux, which puts the server's own socket name in
 * front, so requests from one object reach one server. The constructor opens a session named
 * "keep", startProgram adds a window to it and returns the pane's id, and the other calls take
 * that id as their target. The destructor ends the server and with it the panes still open.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace quirdal::testing {

namespace {

// Runs a command and returns what it wrote to standard output.
std::string output(const std::vector<std::string>& argv) {
    int out[2];
    // Both ends close on exec, while the copy that dup2 puts on standard output stays open. A
    // stray write end in another program would keep the read below from ever reaching its end.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int none = open("/dev/null", O_RDWR);
        dup2(none, STDIN_FILENO);
        dup2(none, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails; _exit leaves without flushing stdio buffers copied from
        // the parent.
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char bytes[65536];
    for (ssize_t n; (n = read(out[0], bytes, sizeof bytes)) > 0;)
        text.append(bytes, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    // Reaped only after the pipe is drained: a child blocked on a full pipe would never end.
    waitpid(child, &status, 0);
    return text;
}

// A number a format gave, or -1 when it gave none.
int number(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so even a limit of zero gets one look.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TmuxServer::TmuxServer() {
    static int made = 0;
    socket_ = "quirdal-test-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    // A pane that only keeps the session alive, then every program in a window of its own.
    tmux({"new-session", "-d", "-s", "keep", "-x", "80", "-y", "25", "sleep", "100000"});
    tmux({"set-option", "-g", "remain-on-exit", "on"});
    // A server that did not start lists nothing, which leaves running_ false.
    running_ = trimmed(tmux({"list-sessions", "-F", "#{session_name}"})) == "keep";
}

TmuxServer::~TmuxServer() {
    tmux({"kill-server"});
}

std::string TmuxServer::tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return output(arguments);
}

std::string TmuxServer::display(const std::string& pane, const std::string& format) {
    return trimmed(tmux({"display-message", "-p", "-t", pane, format}));
}

std::string TmuxServer::startProgram(const std::vector<std::string>& arguments,
                                     const std::string& stateHome) {
    // -P with -F prints the new pane's id, the value returned here; the colon in "keep:" names the
    // session and leaves the window's index to tmux.
    std::vector<std::string> command = {
        "new-window", "-P",         "-F",           "#{pane_id}",
        "-t",         "keep:",      "-e",           "XDG_STATE_HOME=" + stateHome,
        "-e",         "TERM=xterm", QUIRDAL_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return trimmed(tmux(command));
}

void TmuxServer::type(const std::string& pane, const std::string& text) {
    // With -l the word Enter is typed as five letters; press() leaves it out, so there Enter is
    // the key.
    tmux({"send-keys", "-t", pane, "-l", text});
}

void TmuxServer::press(const std::string& pane, const std::string& key) {
    tmux({"send-keys", "-t", pane, key});
}

std::string TmuxServer::screen(const std::string& pane) {
    return tmux({"capture-pane", "-p", "-e", "-t", pane});
}

std::string TmuxServer::text(const std::string& pane) {
    return tmux({"capture-pane", "-p", "-t", pane});
}

std::pair<int, int> TmuxServer::cursor(const std::string& pane) {
    // tmux counts from 0 and the result from 1: "4 0" becomes {5, 1}. An answer without a blank
    // gives {-1, -1}.
    const std::string at = display(pane, "#{cursor_y} #{cursor_x}");
    const auto blank = at.find(' ');
    if (blank == std::string::npos) return {-1, -1};
    return {number(at.substr(0, blank)) + 1, number(at.substr(blank + 1)) + 1};
}

int TmuxServer::pid(const std::string& pane) {
    return number(display(pane, "#{pane_pid}"));
}

void TmuxServer::killPane(const std::string& pane) {
    tmux({"kill-pane", "-t", pane});
}

}  // namespace quirdal::testing
