#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quirdal {

// The standard number format: sign position, up to seven significant digits, one trailing
// blank ("17" prints as " 17 ", 0.05 as " .05 ", 10000000 as " 1E+07 ").
std::string formatNumber(float value);

// One item of formatted printing: a number for a "#" field, a text for "&" or "\ \".
using FormatItem = std::variant<float, std::string>;

// Formatted printing through a mask of "#" fields, "&" and "\ \" text fields and literal
// characters (see Console::printFormatted).
std::string formatMasked(std::string_view mask, std::span<const FormatItem> items);
inline std::string formatMasked(std::string_view mask, std::initializer_list<FormatItem> items) {
    return formatMasked(mask, std::span(items.begin(), items.size()));
}

}  // namespace quirdal
