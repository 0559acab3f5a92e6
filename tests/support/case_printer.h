#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quirdal::testing {

// How a parameterised case is named in gtest's lists and failure reports: its fields, so
// gtest never falls back to dumping the case's bytes (padding and all).
inline void printField(std::ostream* os, std::string_view text) {
    *os << '"' << text << '"';
}
inline void printField(std::ostream* os, const char* text) {
    printField(os, std::string_view(text));
}
inline void printField(std::ostream* os, bool value) {
    *os << (value ? "true" : "false");
}
inline void printField(std::ostream* os, float value) {
    *os << value;
}
inline void printField(std::ostream* os, int value) {
    *os << value;
}
inline void printField(std::ostream* os, const std::vector<std::string>& lines) {
    *os << '{';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) *os << ", ";
        printField(os, std::string_view(lines[i]));
    }
    *os << '}';
}

template <typename First, typename... Rest>
void printFields(std::ostream* os, const First& first, const Rest&... rest) {
    printField(os, first);
    ((*os << ", ", printField(os, rest)), ...);
}

}  // namespace quirdal::testing
