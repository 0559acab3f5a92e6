#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quirdal {
namespace {

TEST(CommandLine, EachArgumentListIsReadAsAUnixUserExpects) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::string refusal;
    };
    const Case cases[] = {
        {{}, Action::Play, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"-V"}, Action::Version, ""},
        {{"-V", "--help"}, Action::Version, ""},
        {{"--bogus"}, Action::Refuse, "unknown option '--bogus'"},
        {{"-x"}, Action::Refuse, "unknown option '-x'"},
        {{"--help", "--bogus"}, Action::Refuse, "unknown option '--bogus'"},
        {{"voyage.txt"}, Action::Refuse, "unexpected argument 'voyage.txt'"},
        {{"-"}, Action::Refuse, "unexpected argument '-'"},
        // A control byte in an argument never reaches the terminal raw.
        {{"--\x1b[2J"}, Action::Refuse, "unknown option '--?[2J'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        std::string shown;
        for (auto a : c.arguments)
            shown += std::string(a) + ' ';
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.refusal, c.refusal) << shown;
    }
}

}  // namespace
}  // namespace quirdal
