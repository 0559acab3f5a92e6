#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quirdal {

// Exact conversions between single-precision values and decimal text, done with integer
// arithmetic of the program's own (the C library's converters are large, and the game only
// ever needs these two).

// The exact decimal expansion of a finite value's magnitude: every significant digit (one
// "0" for zero), and the power of ten of the first.
struct ExactDecimal {
    std::string digits;
    int exponent10 = 0;
};
ExactDecimal exactDecimal(float value);

// The first eight significant digits of that expansion, cut off there (zeros fill a shorter
// one), as a number of eight digits; the power of ten of the first. Zero gives 0 and 0.
struct EightDigits {
    std::uint32_t digits = 0;
    int exponent10 = 0;
};
EightDigits firstEightDigits(float value);

// The value nearest to a decimal number (sign, digits with an optional point, optional E
// or D exponent), ties to even, as one rounding; nullopt when it lies beyond the largest
// single-precision value. Text that is not such a number gives nullopt too.
std::optional<float> decimalToFloat(std::string_view number);

}  // namespace quirdal
