#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/plain_backend.h"
#include "core/new_game.h"

namespace {

const char* usage = "usage: quirdal [--help | --version]\n";

// The instructions' data directory: the source tree's when run from the build tree,
// otherwise the installed one.
std::string dataDirectory() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        const std::string exe(self);
        const std::string buildDir = QUIRDAL_BUILD_DIR;
        if (exe.rfind(buildDir + "/", 0) == 0) return QUIRDAL_SOURCE_DATADIR;
    }
    return QUIRDAL_INSTALLED_DATADIR;
}

int play() {
    quirdal::PlainFileOutput output(STDOUT_FILENO);
    quirdal::StreamInput input(STDIN_FILENO);
    quirdal::Console console(output, input);
    quirdal::Game game(console);
    game.dataDirectory = dataDirectory();
    return quirdal::runProgram(game);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "quirdal - command the Enterprise and clear the galaxy of Klingons\n\n"
            "%s\n"
            "Without arguments the game starts. In a terminal it plays full screen;\n"
            "with output to a pipe or file it writes a plain transcript and reads\n"
            "its answers line by line, so it can be scripted.\n",
            usage);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quirdal %s\n", QUIRDAL_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    return play();
}
