// Every answer the console can be given, through every input rule: nothing crashes, every
// accepted number is finite, and an entry is refused exactly when the rules say so.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "console/input_rules.h"

namespace {

using quirdal::maxAnswerLength;

void require(bool condition) {
    if (!condition) std::abort();
}

// The rules written a second way, as plainly as possible, to compare with.
std::string cleaned(const std::string& raw) {
    std::string out;
    for (unsigned char c : raw)
        if (c >= 32 && c != 127) out += static_cast<char>(c);
    return out;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The library's reading of an accepted number, which the game's own must match bit for bit.
float libraryValue(const std::string& item) {
    std::string c = trimmed(item);
    for (char& ch : c)
        if (ch == 'D' || ch == 'd') ch = 'E';
    return c.empty() ? 0.0f : std::strtof(c.c_str(), nullptr);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool numberAccepted(const std::string& item) {
    static const std::regex number("[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([EeDd][+-]?[0-9]+)?");
    const std::string t = trimmed(item);
    if (t.empty()) return true;
    if (!std::regex_match(t, number)) return false;
    std::string c = t;
    for (char& ch : c)
        if (ch == 'D' || ch == 'd') ch = 'E';
    return std::isfinite(std::strtof(c.c_str(), nullptr));
}

bool textAccepted(const std::string& t) {
    if (!t.empty() && t[0] == '"') {
        const auto close = t.find('"', 1);
        return close == std::string::npos || trimmed(t.substr(close + 1)).empty();
    }
    return t.find(',') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string clean = cleaned(raw);
    const bool tooLong = clean.size() > maxAnswerLength;
    const std::string answer = trimmed(clean);

    const auto text = quirdal::parseTextAnswer(raw);
    require(text.has_value() == (!tooLong && textAccepted(answer)));

    const auto number = quirdal::parseNumberAnswer(raw);
    require(number.has_value() == (!tooLong && numberAccepted(answer)));
    if (number) require(std::isfinite(*number) && sameBits(*number, libraryValue(answer)));

    const auto pair = quirdal::parseNumberPairAnswer(raw);
    const auto comma = answer.find(',');
    const bool onePairComma =
        comma != std::string::npos && answer.find(',', comma + 1) == std::string::npos;
    require(pair.has_value() ==
            (!tooLong && onePairComma && numberAccepted(answer.substr(0, comma)) &&
             numberAccepted(answer.substr(comma + 1))));
    if (pair) require(std::isfinite(pair->first) && std::isfinite(pair->second));

    if (text) {
        const auto function = quirdal::leadingNumberValue(*text);
        if (function) require(std::isfinite(*function));
    }
    return 0;
}
