#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quirdal {

// What the command line asks of the program.
struct CommandLine {
    enum class Action { Play, Help, Version, Refuse };
    Action action = Action::Play;
    // Why the arguments were refused, for the message before the usage line.
    std::string refusal;
};

// Reads the arguments after the program's name. -h and -V are the short forms of --help and
// --version; the first argument the program cannot take refuses the whole line.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

inline constexpr std::string_view usageLine = "usage: quirdal [-h | --help | -V | --version]\n";

}  // namespace quirdal
