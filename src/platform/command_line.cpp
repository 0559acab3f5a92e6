#include "platform/command_line.h"

namespace quirdal {

namespace {

// An argument as a message may quote it: control bytes would reach the terminal raw, so
// each shows as '?'.
std::string quoted(std::string_view argument) {
    std::string text = "'";
    for (char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        text += (byte < 32 || byte == 127) ? '?' : c;
    }
    return text + "'";
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    for (std::string_view argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            // The first of --help and --version is the one answered, as is usual.
            if (line.action == CommandLine::Action::Play) line.action = CommandLine::Action::Help;
        } else if (argument == "-V" || argument == "--version") {
            if (line.action == CommandLine::Action::Play) {
                line.action = CommandLine::Action::Version;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            return {CommandLine::Action::Refuse, "unknown option " + quoted(argument)};
        } else {
            return {CommandLine::Action::Refuse, "unexpected argument " + quoted(argument)};
        }
    }
    return line;
}

}  // namespace quirdal
