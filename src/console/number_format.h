#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quirdal {

// The standard number format: sign position, up to seven significant digits, one trailing
// blank ("17" prints as " 17 ", 0.05 as " .05 ", 10000000 as " 1E+07 ").
std::string formatNumber(float value);

// One item of formatted printing: a number for a "#" field, a text for "&" or "\ \".
using FormatItem = std::variant<float, std::string>;

// Formatted printing through a mask of "#" fields, "&" and "\ \" text fields and literal
// characters (see Console::printFormatted).
std::string formatMasked(std::string_view mask, const std::vector<FormatItem>& items);

}  // namespace quirdal
