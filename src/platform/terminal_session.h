#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace quirdal {

struct TerminalSize {
    int rows = 24;
    int cols = 80;
};

// What a signal, or a key that stands for one, asks of the program. Signal handlers only
// record these and wake the waits; the waits act on them.
enum class TerminalEvent : unsigned {
    Interrupt = 1,  // SIGINT or Ctrl-C: exit status 130
    Terminate = 2,  // SIGTERM: 143
    Hangup = 4,     // SIGHUP: 129
    Quit = 8,       // SIGQUIT: 131
    Suspend = 16,   // SIGTSTP or Ctrl-Z
    Resume = 32,    // SIGCONT
    Resize = 64,    // SIGWINCH
};

inline constexpr unsigned endingEvents = 1 | 2 | 4 | 8;

// The exit status for an ending event set: 128 + the signal number.
int exitStatusFor(unsigned events);

// The terminal the program plays on: its modes (raw mode in, the original modes given back
// however the program ends), its size, and the signals that concern it. One at a time.
class TerminalSession {
  public:
    TerminalSession(int inputFd, int outputFd);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The size of the terminal on fd; nullopt when fd is no terminal. A dimension the
    // terminal does not report (0) is taken as the game screen's.
    static std::optional<TerminalSize> measure(int fd);
    TerminalSize size() const { return size_; }
    void remeasure();

    // INT, TERM, HUP, QUIT, TSTP, CONT and WINCH are recorded as events. Every other signal
    // whose default action ends the process (USR1, ALRM, SEGV, ABRT...) gives the terminal
    // back at once and then ends it by that default action, for as long as the session
    // lasts; one the program was started with ignored stays ignored.
    void installSignalHandlers();
    // How the keyboard is taken. Raw, for the game screen: every byte as it is typed, the
    // program drawing everything itself. Keys, for output that is a transcript: each key as
    // it is typed and no echo, while the terminal keeps its signal keys and its line ends.
    enum class Keyboard { Raw, Keys };
    // Saves the input terminal's modes and switches the keyboard over; the restore is
    // registered to run at exit.
    bool enterRawMode(Keyboard keyboard = Keyboard::Raw);
    // After a stop the program did not make itself (SIGSTOP), the shell may have changed the
    // modes: raw mode is set again if the program had it.
    void reassertRawMode();
    // The output has set up the game screen (scroll region, colours): leaving writes the
    // sequence that gives the terminal back.
    void screenStarted();
    // Gives the terminal back as it was: attributes, scroll region, cursor visible and below
    // the game screen, original modes. Safe to call more than once.
    void restore();
    // The sequence restore writes: reset colours and scroll region, cursor below the game
    // screen (on a terminal of 24 rows or fewer, a line end makes room), cursor shown.
    static std::string leaveSequence(TerminalSize size);

    // Readable when an event was recorded.
    int wakeFd() const;
    void drainWake();
    void post(TerminalEvent event);
    // Takes every recorded event (a mask of TerminalEvent values).
    unsigned takeEvents();

    // Ctrl-Z: gives the terminal back, stops the process, and on continuing takes raw mode
    // again and measures the terminal afresh. The caller redraws.
    void suspend();

    int outputFd() const { return outputFd_; }

  private:
    int inputFd_;
    int outputFd_;
    TerminalSize size_;
    termios original_{};
    termios rawModes_{};
    bool raw_ = false;
    bool wantRaw_ = false;
    Keyboard keyboard_ = Keyboard::Raw;
    bool screenActive_ = false;
};

}  // namespace quirdal
