#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/input_rules.h"
#include "game/new_game.h"
#include "journal/journal_file.h"
#include "journal/journal_replay.h"
#include "journal/keyboard_pace.h"
#include "journal/output_gate.h"
#include "journal/state_directory.h"
#include "journal/voyage_log.h"
#include "journal/voyage_runs.h"
#include "platform/command_line.h"
#include "platform/descriptors.h"
#include "platform/plain_backend.h"
#include "platform/terminal_backend.h"

namespace {

// The instructions' data directory: the source tree's when run from the build tree;
// otherwise the one installed beside the program (so an installed tree can be moved), and
// failing that the one the build was configured for.
std::string dataDirectory() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return QUIRDAL_INSTALLED_DATADIR;
    self[n] = '\0';
    const std::string exe(self);
    const std::string buildDir = QUIRDAL_BUILD_DIR;
    if (exe.rfind(buildDir + "/", 0) == 0) return QUIRDAL_SOURCE_DATADIR;
    const std::string beside = exe.substr(0, exe.rfind('/') + 1) + QUIRDAL_RELATIVE_DATADIR;
    if (access((beside + "/QUIRDAL.HOW").c_str(), R_OK) == 0) return beside;
    return QUIRDAL_INSTALLED_DATADIR;
}

// The voyage's observer is its journal, when one is kept.
int runGame(quirdal::OutputDevice& output, quirdal::InputDevice& input,
            quirdal::VoyageObserver* observer) {
    quirdal::Console console(output, input);
    quirdal::Game game(console, observer);
    game.dataDirectory = dataDirectory();
    return quirdal::runProgram(game);
}

// The journal this run writes. It outlives every scope of the run: a signal ends the
// program from inside the game, and what the player is to hear of a journal that could not
// be written is told at exit, once the terminal has been given back.
std::optional<quirdal::JournalWriter> voyageJournal;

extern "C" void tellJournalNotice() {
    if (!voyageJournal || !voyageJournal->failed()) return;
    std::fprintf(stderr, "quirdal: this voyage was not saved%s (%s)\n",
                 voyageJournal->begun() ? " to its end" : "", voyageJournal->failure().c_str());
}

// --galaxy N: the title's key wait finds no key N times before it asks the player's device,
// as if the player had waited that long. Those polls are not shown one by one: the screen is
// brought up to date when the device is first asked.
class WaitedTitle final : public quirdal::InputDevice {
  public:
    WaitedTitle(quirdal::InputDevice& device, long polls) : device_(device), polls_(polls) {}
    quirdal::KeyPoll pollKey(quirdal::LineEditorHost& host,
                             const quirdal::Question& question) override {
        if (polls_ > 0) {
            --polls_;
            return quirdal::KeyPoll::None;
        }
        return device_.pollKey(host, question);
    }
    std::optional<std::string> readLine(quirdal::LineEditorHost& host,
                                        const quirdal::Question& question) override {
        return device_.readLine(host, question);
    }
    // The waits it answers itself need no output flushed: the screen is brought up to date
    // once the device is asked.
    quirdal::InputTraits traits() const override {
        quirdal::InputTraits traits = device_.traits();
        traits.flushesBeforeWaiting = traits.flushesBeforeWaiting || polls_ > 0;
        return traits;
    }

  private:
    quirdal::InputDevice& device_;
    long polls_;
};

long galaxyPolls = 0;

int playWith(quirdal::OutputDevice& output, quirdal::InputDevice& device) {
    WaitedTitle input(device, galaxyPolls);
    if (!voyageJournal) return runGame(output, input, nullptr);
    return quirdal::playRecorded(*voyageJournal, runGame, output, input);
}

// A game started at a terminal keyboard keeps its journal in the state directory, made when
// the voyage begins (the title's key): older journals are pruned then. When that cannot be,
// the game still plays, and the player is told at the end.
void startVoyageJournal() {
    voyageJournal.emplace(quirdal::JournalWriter::whenFirstWritten(
        [] {
            const std::string directory = quirdal::stateDirectory();
            quirdal::makeStateDirectory(directory);
            quirdal::pruneJournals(directory);
            return directory + "/" + quirdal::journalName(std::time(nullptr), getpid());
        },
        QUIRDAL_VERSION));
    voyageJournal->renameWhenUnsaved();
}

// An older voyage that waits to be resumed, told before the terminal is taken (so the
// game's screens stay as they are) and again once it is given back, where the player
// cannot miss it.
std::string interruptedNotice;

extern "C" void repeatInterruptedNotice() {
    if (!interruptedNotice.empty()) std::fputs(interruptedNotice.c_str(), stderr);
}

// A state directory that cannot be trusted is told at the end, as the reason the voyage
// was not saved.
void mentionInterruptedVoyage() {
    const std::string directory = quirdal::stateDirectory();
    if (directory.empty()) return;
    std::vector<std::string> waiting;
    try {
        waiting = quirdal::interruptedVoyages(directory);
    } catch (const quirdal::JournalError&) {
        return;
    }
    if (waiting.empty()) return;
    interruptedNotice = "quirdal: an interrupted voyage waits (" +
                        quirdal::printable(waiting.front().substr(directory.size() + 1)) +
                        "); 'quirdal --resume' takes it up again\n";
    if (waiting.size() > 1)
        interruptedNotice += "quirdal: " + std::to_string(waiting.size() - 1) +
                             " more wait; 'quirdal --voyages' lists them\n";
    std::fputs(interruptedNotice.c_str(), stderr);
    std::atexit(repeatInterruptedNotice);
}

// Plain journals only when asked: --record makes one for any game.
bool startRecordedJournal(const std::string& file) {
    if (file.empty()) return true;
    try {
        voyageJournal.emplace(quirdal::JournalWriter::create(file, QUIRDAL_VERSION));
        return true;
    } catch (const quirdal::JournalError& error) {
        std::fprintf(stderr, "quirdal: %s\n", error.what());
        return false;
    }
}

bool fitsTheGame(quirdal::TerminalSize size) {
    if (size.cols >= quirdal::screenCols && size.rows >= quirdal::textRows) return true;
    std::fprintf(stderr,
                 "quirdal: needs at least 80 columns and 24 rows, this one has %d columns "
                 "and %d rows\n",
                 size.cols, size.rows);
    return false;
}

// Cursor moves and colours are trusted to a terminal that names its type; an unset or empty
// TERM, or "dumb" (an editor's shell buffer, a serial line), gets the plain transcript.
bool drawsGameScreen() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

enum class Shown { GameScreen, TranscriptWithKeyboard, Plain };

// How the game is shown: on the game screen of a terminal (its size in `size`), as a
// transcript read from a keyboard, or as a plain transcript.
Shown howShown(quirdal::TerminalSize& size) {
    if (isatty(STDOUT_FILENO) && drawsGameScreen()) {
        if (auto measured = quirdal::TerminalSession::measure(STDOUT_FILENO)) {
            size = *measured;
            return Shown::GameScreen;
        }
    }
    return isatty(STDIN_FILENO) ? Shown::TranscriptWithKeyboard : Shown::Plain;
}

// The game screen on the terminal, and the keyboard in raw mode when standard input is a
// terminal too.
struct TerminalDevices {
    TerminalDevices()
        : session(STDIN_FILENO, STDOUT_FILENO), keyboard(takeKeyboard(session)), output(session) {
        output.openSpeaker();
        if (keyboard) {
            input = std::make_unique<quirdal::TerminalInput>(session, STDIN_FILENO);
        } else {
            input = std::make_unique<quirdal::StreamInput>(STDIN_FILENO);
        }
    }
    static bool takeKeyboard(quirdal::TerminalSession& session) {
        session.installSignalHandlers();
        return isatty(STDIN_FILENO) && session.enterRawMode();
    }

    quirdal::TerminalSession session;
    bool keyboard;
    quirdal::TerminalOutput output;
    std::unique_ptr<quirdal::InputDevice> input;
};

// The keyboard's own terminal, for showing what is typed beside the transcript; -1 when it
// cannot be written (the answers are then shown only once entered).
int keyboardEcho() {
    const char* name = ttyname(STDIN_FILENO);
    return name == nullptr ? -1 : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// Output to a pipe or a file, or to a terminal that draws no game screen, with a keyboard:
// the plain transcript, and the keys read one by one by the game itself, so the title takes
// one key and each answer is shown once, with the line editing of the game screen. When
// the keyboard cannot be taken, answers are read line by line.
struct TranscriptKeyboard {
    TranscriptKeyboard() : session(STDIN_FILENO, STDOUT_FILENO), output(STDOUT_FILENO) {
        if (session.enterRawMode(quirdal::TerminalSession::Keyboard::Keys)) {
            session.installSignalHandlers();
            echo = keyboardEcho();
            input = std::make_unique<quirdal::TerminalInput>(
                session, STDIN_FILENO, quirdal::TerminalInput::Output::Transcript, echo);
        } else {
            input = std::make_unique<quirdal::StreamInput>(STDIN_FILENO);
        }
    }
    ~TranscriptKeyboard() {
        session.restore();
        if (echo >= 0) close(echo);
    }
    TranscriptKeyboard(const TranscriptKeyboard&) = delete;
    TranscriptKeyboard& operator=(const TranscriptKeyboard&) = delete;

    quirdal::TerminalSession session;
    int echo = -1;
    quirdal::PlainFileOutput output;
    std::unique_ptr<quirdal::InputDevice> input;
};

// A person at a terminal keyboard gets a journal of the voyage, unless --record named one.
void keepVoyageJournal() {
    if (voyageJournal) return;
    mentionInterruptedVoyage();
    startVoyageJournal();
}

// Neither a game screen nor a keyboard: a plain transcript, answers read line by line.
int playPlain() {
    quirdal::PlainFileOutput output(STDOUT_FILENO);
    quirdal::StreamInput input(STDIN_FILENO);
    return playWith(output, input);
}

// Output to a terminal: the game screen.
int playInTerminal(quirdal::TerminalSize size) {
    if (!fitsTheGame(size)) return 1;
    if (isatty(STDIN_FILENO)) keepVoyageJournal();
    TerminalDevices terminal;
    const int status = playWith(terminal.output, *terminal.input);
    terminal.session.restore();
    return status;
}

int playTranscriptWithKeyboard() {
    keepVoyageJournal();
    TranscriptKeyboard keyboard;
    return playWith(keyboard.output, *keyboard.input);
}

int play(const std::string& recordTo) {
    if (!startRecordedJournal(recordTo)) return 1;
    quirdal::TerminalSize size;
    int status = 0;
    switch (howShown(size)) {
        case Shown::GameScreen:
            status = playInTerminal(size);
            break;
        case Shown::TranscriptWithKeyboard:
            status = playTranscriptWithKeyboard();
            break;
        case Shown::Plain:
            status = playPlain();
            break;
    }
    // A journal asked for by name and not written in full fails the run.
    if (!recordTo.empty() && voyageJournal->failed() && status == 0) return 1;
    return status;
}

// A journal of the state directory's own: one whose voyage could not be kept to its end
// is renamed there.
bool inStateDirectory(const std::string& path) {
    const std::string directory = quirdal::stateDirectory();
    return !directory.empty() && path.rfind(directory + "/", 0) == 0 &&
           path.find('/', directory.size() + 1) == std::string::npos;
}

// --resume N: a number that names no file is a row of the log of voyages.
bool isRowNumber(const std::string& argument) {
    if (argument.empty() || argument.size() > 9 || access(argument.c_str(), F_OK) == 0)
        return false;
    return std::all_of(argument.begin(), argument.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string interruptedVoyageAtRow(const std::string& row) {
    const std::vector<quirdal::VoyageEntry> entries =
        quirdal::voyageEntries(quirdal::stateDirectory());
    const std::size_t number = std::stoul(row);
    if (number == 0 || number > entries.size())
        throw quirdal::JournalError("the log of voyages has no row " + row);
    const quirdal::VoyageEntry& entry = entries[number - 1];
    if (entry.outcome != "interrupted")
        throw quirdal::JournalError("row " + row +
                                    " of the log of voyages is not an interrupted "
                                    "voyage (" +
                                    entry.outcome + ")");
    return entry.path;
}

std::string latestInterruptedVoyage() {
    std::vector<long> held;
    const auto found = quirdal::interruptedVoyages(quirdal::stateDirectory(), &held);
    if (!found.empty()) return found.front();
    if (!held.empty())
        throw quirdal::JournalError("the interrupted voyage is in use by process " +
                                    std::to_string(held.front()));
    throw quirdal::JournalError("there is no interrupted voyage");
}

// Why a journal does not replay, for the player.
std::string divergence(const std::string& path, const quirdal::JournalHead& head,
                       const quirdal::JournalDiverged& error) {
    const std::string written = head.version == QUIRDAL_VERSION
                                    ? "it was changed"
                                    : "it was written by quirdal " + head.version;
    return quirdal::printable(path) + " does not replay (" + written + "): " + error.what();
}

// The voyage goes on as it is shown: on the game screen, made when the journal has been
// replayed and redrawn whole; as a transcript, the whole voyage's.
int resumeWith(quirdal::JournalEvents& journal) {
    quirdal::TerminalSize size;
    const Shown shown = howShown(size);
    if (shown == Shown::GameScreen && !fitsTheGame(size)) return 1;
    std::optional<TerminalDevices> terminal;
    std::optional<TranscriptKeyboard> keyboard;
    std::optional<quirdal::PlainFileOutput> output;
    std::optional<quirdal::StreamInput> input;
    auto player = [&]() -> quirdal::PlayerDevices {
        switch (shown) {
            case Shown::GameScreen:
                terminal.emplace();
                return {&terminal->output, terminal->input.get()};
            case Shown::TranscriptWithKeyboard:
                keyboard.emplace();
                return {&keyboard->output, keyboard->input.get()};
            case Shown::Plain:
                break;
        }
        output.emplace(STDOUT_FILENO);
        input.emplace(STDIN_FILENO);
        return {&*output, &*input};
    };
    const int status =
        quirdal::resumeVoyage(*voyageJournal, journal, runGame, player,
                              shown == Shown::GameScreen ? quirdal::ReplayShown::Silently
                                                         : quirdal::ReplayShown::AsTranscript);
    if (terminal) terminal->session.restore();
    return status;
}

// Runs `work` on the journal at `path`; a journal that cannot be used is told as what could
// not be done (`doing`), with exit status 1.
template <typename Work>
int usingJournal(const char* doing, const std::string& path, const quirdal::JournalHead& head,
                 Work work) {
    try {
        return work();
    } catch (const quirdal::JournalDiverged& error) {
        std::fprintf(stderr, "quirdal: cannot %s: %s\n", doing,
                     divergence(path, head, error).c_str());
    } catch (const quirdal::JournalError& error) {
        std::fprintf(stderr, "quirdal: cannot %s: %s\n", doing, error.what());
    }
    return 1;
}

// --resume: the voyage goes on where its journal stops, in the same journal.
int resume(const std::string& named) {
    std::string path = named;
    quirdal::JournalHead head;
    return usingJournal("resume", path, head, [&] {
        if (path.empty()) path = latestInterruptedVoyage();
        if (isRowNumber(path)) path = interruptedVoyageAtRow(path);
        if (path.ends_with(".unsaved"))
            throw quirdal::JournalError(quirdal::printable(path) +
                                        " holds a voyage that ended but could not be kept to "
                                        "its end");
        voyageJournal.emplace(quirdal::JournalWriter::takeUp(path));
        if (inStateDirectory(path)) voyageJournal->renameWhenUnsaved();
        quirdal::JournalStream journal = voyageJournal->readBack();
        head = journal.head();
        if (journal.ended())
            throw quirdal::JournalError(quirdal::printable(path) +
                                        " holds a voyage that has ended");
        return resumeWith(journal);
    });
}

// --replay: in a terminal at a pace to watch, otherwise the transcript at once.
int replay(const std::string& path) {
    quirdal::JournalHead head;
    return usingJournal("replay", path, head, [&] {
        quirdal::JournalStream journal = quirdal::openJournal(path, quirdal::Owner::Anyone);
        head = journal.head();
        quirdal::TerminalSize size;
        if (howShown(size) == Shown::GameScreen) {
            if (!fitsTheGame(size)) return 1;
            TerminalDevices terminal;
            quirdal::KeyboardPace pace(terminal.keyboard ? STDIN_FILENO : -1);
            const int status =
                quirdal::replayVoyage(journal, journal.ended(), runGame, terminal.output, &pace);
            terminal.session.restore();
            return pace.exitStatus(status);
        }
        quirdal::PlainFileOutput output(STDOUT_FILENO);
        return quirdal::replayVoyage(journal, journal.ended(), runGame, output, nullptr);
    });
}

// Standard output for --help, --version and the log of voyages, checked as the transcript is.
int printOut(const std::string& text, std::string_view what) {
    if (const int error = quirdal::writeAll(STDOUT_FILENO, text))
        return quirdal::finish(quirdal::writeFailure(what, error));
    return 0;
}

// How far an interrupted mission had gone: its journal replayed into nothing, the game's
// state read where the journal stops.
void interruptedProgress(quirdal::VoyageEntry& entry) {
    try {
        quirdal::JournalStream journal = quirdal::openJournal(entry.path);
        quirdal::OutputGate nowhere;
        const quirdal::Game* playing = nullptr;
        quirdal::JournalReplay replay(journal, nullptr, [&](quirdal::LineEditorHost&) {
            entry.klingons = quirdal::journalNumber(playing->klingonsRemaining) + " left";
            entry.stardates = quirdal::journalNumber(playing->stardate - playing->startStardate);
        });
        quirdal::Console io(nowhere, replay);
        quirdal::Game game(io, &replay);
        game.dataDirectory = dataDirectory();
        playing = &game;
        quirdal::runProgram(game);
    } catch (const quirdal::JournalError&) {
        entry.outcome = "unreadable";
    }
}

// --voyages: the log of voyages kept in the state directory.
int listVoyages(bool longList) {
    const std::string directory = quirdal::stateDirectory();
    if (directory.empty()) {
        std::fprintf(stderr, "quirdal: no home directory, so no voyages are kept\n");
        return 1;
    }
    try {
        return printOut(quirdal::voyageLog(directory,
                                           longList ? quirdal::VoyageTableForm::Long
                                                    : quirdal::VoyageTableForm::Short,
                                           interruptedProgress),
                        "cannot write the log of voyages");
    } catch (const quirdal::JournalError& error) {
        std::fprintf(stderr, "quirdal: cannot list the voyages: %s\n", error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    quirdal::holdClosedStandardDescriptors();
    quirdal::ignoreBrokenPipeSignal();
    const quirdal::CommandLine line =
        quirdal::parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (line.action) {
        case quirdal::CommandLine::Action::Help:
            return printOut(
                "quirdal - command the Enterprise and clear the galaxy of Klingons\n\n" +
                    std::string(quirdal::usageLine) +
                    "\n"
                    "Without arguments the game starts. In a terminal it plays full screen;\n"
                    "with output to a pipe or a file, or with TERM unset or dumb, it writes a\n"
                    "plain transcript. With input from a pipe or a file it reads one answer\n"
                    "a line, so it can be scripted.\n\n"
                    "A game at a terminal keyboard keeps a journal of the voyage, so that it\n"
                    "can be taken up again if it is cut short:\n"
                    "  --record FILE     keep the journal in FILE (any game, scripted too)\n"
                    "  --resume [FILE]   go on with the latest interrupted voyage, or FILE's\n"
                    "  --resume ROW      go on with the voyage of that row of --voyages\n"
                    "  --replay FILE     play a journal back\n"
                    "  --voyages [-l]    list the voyages kept (-l: with ratings and files)\n"
                    "  --galaxy N        start as if the title had waited N polls for its key\n"
                    "                    (about 34 a second): another galaxy\n",
                "cannot write the help");
        case quirdal::CommandLine::Action::Version:
            return printOut(std::string("quirdal ") + QUIRDAL_VERSION + "\n",
                            "cannot write the version");
        case quirdal::CommandLine::Action::Refuse:
            std::fprintf(stderr, "quirdal: %s\n", line.refusal.c_str());
            std::fwrite(quirdal::usageLine.data(), 1, quirdal::usageLine.size(), stderr);
            return 2;
        case quirdal::CommandLine::Action::Voyages:
            return listVoyages(line.longList);
        case quirdal::CommandLine::Action::Replay:
        case quirdal::CommandLine::Action::Resume:
        case quirdal::CommandLine::Action::Play:
            break;
    }
    // Registered before the terminal's own restore, so it runs after it.
    std::atexit(tellJournalNotice);
    galaxyPolls = std::max(line.galaxy, 0L);
    try {
        switch (line.action) {
            case quirdal::CommandLine::Action::Replay:
                return replay(line.journal);
            case quirdal::CommandLine::Action::Resume:
                return resume(line.journal);
            default:
                return play(line.journal);
        }
    } catch (const quirdal::ForcedEnd& end) {
        // Unwound this far, the terminal session has been given back already.
        return quirdal::finish(end);
    }
}
