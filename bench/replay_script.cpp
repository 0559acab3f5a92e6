// Writes the steady player's replay script to standard output, for timing the program:
//   quirdal_replay_script [COMMANDS] > replay.txt && quirdal < replay.txt > transcript.txt

#include <cstdio>
#include <cstdlib>
#include <string>

#include "steady_player.h"

int main(int argc, char** argv) {
    const int commands = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (commands <= 0) {
        std::fprintf(stderr, "usage: quirdal_replay_script [COMMANDS]\n");
        return 2;
    }
    const std::string script = quirdal::bench::steadyReplayScript(commands);
    if (std::fwrite(script.data(), 1, script.size(), stdout) != script.size() ||
        std::fflush(stdout) != 0) {
        std::perror("quirdal_replay_script");
        return 1;
    }
    return 0;
}
