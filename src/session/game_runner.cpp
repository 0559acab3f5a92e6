/*
 * Builds a fresh console and game for each call and runs them to an exit status.
 */
#include "session/game_runner.h"

#include "game/new_game.h"

namespace quirdal {

int runGame(OutputDevice& output, InputDevice& input, VoyageObserver* observer,
            const std::string& dataDirectory) {
    Console console(output, input);
    // Declared after the console, so destroyed before it.
    Game game(console, observer);
    game.dataDirectory = dataDirectory;
    return runProgram(game);
}

}  // namespace quirdal
