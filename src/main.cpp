#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/new_game.h"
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

int runGame(quirdal::OutputDevice& output, quirdal::InputDevice& input) {
    quirdal::Console console(output, input);
    quirdal::Game game(console);
    game.dataDirectory = dataDirectory();
    return quirdal::runProgram(game);
}

// Neither a game screen nor a keyboard: a plain transcript, answers read line by line.
int playPlain() {
    quirdal::PlainFileOutput output(STDOUT_FILENO);
    quirdal::StreamInput input(STDIN_FILENO);
    return runGame(output, input);
}

// Output to a terminal: the game screen, and the keyboard in raw mode when standard input
// is a terminal too.
int playInTerminal(quirdal::TerminalSize size) {
    if (size.cols < quirdal::screenCols || size.rows < quirdal::textRows) {
        std::fprintf(stderr,
                     "quirdal: needs at least 80 columns and 24 rows, this one has %d columns "
                     "and %d rows\n",
                     size.cols, size.rows);
        return 1;
    }
    quirdal::TerminalSession session(STDIN_FILENO, STDOUT_FILENO);
    session.installSignalHandlers();
    const bool keyboard = isatty(STDIN_FILENO) && session.enterRawMode();
    quirdal::TerminalOutput output(session);
    output.openSpeaker();
    std::unique_ptr<quirdal::InputDevice> input;
    if (keyboard) {
        input = std::make_unique<quirdal::TerminalInput>(session, STDIN_FILENO);
    } else {
        input = std::make_unique<quirdal::StreamInput>(STDIN_FILENO);
    }
    const int status = runGame(output, *input);
    session.restore();
    return status;
}

// The keyboard's own terminal, for showing what is typed beside the transcript; -1 when it
// cannot be written (the answers are then shown only once entered).
int keyboardEcho() {
    const char* name = ttyname(STDIN_FILENO);
    return name == nullptr ? -1 : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// Output to a pipe or a file, or to a terminal that draws no game screen, with a keyboard:
// the plain transcript, and the keys read one by one by the game itself, so the title takes
// one key and each answer is shown once, with the line editing of the game screen.
int playTranscriptWithKeyboard() {
    quirdal::TerminalSession session(STDIN_FILENO, STDOUT_FILENO);
    if (!session.enterRawMode(quirdal::TerminalSession::Keyboard::Keys)) return playPlain();
    session.installSignalHandlers();
    const int echo = keyboardEcho();
    quirdal::PlainFileOutput output(STDOUT_FILENO);
    quirdal::TerminalInput input(session, STDIN_FILENO, quirdal::TerminalInput::Output::Transcript,
                                 echo);
    const int status = runGame(output, input);
    session.restore();
    if (echo >= 0) close(echo);
    return status;
}

// Cursor moves and colours are trusted to a terminal that names its type; an unset or empty
// TERM, or "dumb" (an editor's shell buffer, a serial line), gets the plain transcript.
bool drawsGameScreen() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

int play() {
    if (isatty(STDOUT_FILENO) && drawsGameScreen()) {
        if (auto size = quirdal::TerminalSession::measure(STDOUT_FILENO)) {
            return playInTerminal(*size);
        }
    }
    if (isatty(STDIN_FILENO)) return playTranscriptWithKeyboard();
    return playPlain();
}

// Standard output for --help and --version, checked as the transcript is.
int printOut(const std::string& text, std::string_view what) {
    if (const int error = quirdal::writeAll(STDOUT_FILENO, text))
        return quirdal::finish(quirdal::writeFailure(what, error));
    return 0;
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
                    "a line, so it can be scripted.\n",
                "cannot write the help");
        case quirdal::CommandLine::Action::Version:
            return printOut(std::string("quirdal ") + QUIRDAL_VERSION + "\n",
                            "cannot write the version");
        case quirdal::CommandLine::Action::Refuse:
            std::fprintf(stderr, "quirdal: %s\n", line.refusal.c_str());
            std::fwrite(quirdal::usageLine.data(), 1, quirdal::usageLine.size(), stderr);
            return 2;
        case quirdal::CommandLine::Action::Play:
            break;
    }
    try {
        return play();
    } catch (const quirdal::ForcedEnd& end) {
        // Unwound this far, the terminal session has been given back already.
        return quirdal::finish(end);
    }
}
