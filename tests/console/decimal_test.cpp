/*
 * Converts floats to decimal digits and decimal text to floats, and compares the results with the
 * C library. Short tables pin known values, then seeded random sweeps cover a wide spread of
 * exponents. In the sweep over expansions, libraryDigits brings the library's output to the same
 * form as exactDecimal, a digit string and a power of ten, so the two can be compared directly.
 * Reading is checked against strtof, bit by bit.
 */
#include "console/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace quirdal {
namespace {

// The C library's converters are exact too; the game's own must agree with them everywhere.
std::string libraryDigits(float value, int& exponent10) {
    char buffer[200];
    // One digit before the point and 150 after it exceed the 112 significant digits a float can
    // need, so nothing is rounded. The sign is dropped first: the digit string never carries one.
    std::snprintf(buffer, sizeof buffer, "%.150e", std::fabs(static_cast<double>(value)));
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    // What follows the e is a signed exponent such as +01 or -45, the power of ten of the first
    // digit.
    exponent10 = std::atoi(p + 1);
    // One digit is kept, so zero stays "0" and does not become an empty string.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return digits;
}

TEST(Decimal, ExactExpansionOfFloats) {
    struct Case {
        float value;
        const char* digits;
        int exponent10;
    };
    // The point stands after the first digit: 17 is 1.7 x 10^1, so digits "17" and exponent 1;
    // 1/1024 is 9.765625 x 10^-4.
    const Case cases[] = {{17.0f, "17", 1},
                          {0.5f, "5", -1},
                          {2000.0f, "2", 3},
                          {0.1f, "100000001490116119384765625", -1},
                          {1.0f / 1024, "9765625", -4},
                          {16777216.0f, "16777216", 7}};
    for (const Case& c : cases) {
        const ExactDecimal d = exactDecimal(c.value);
        EXPECT_EQ(d.digits, c.digits) << c.value;
        EXPECT_EQ(d.exponent10, c.exponent10) << c.value;
    }
}

TEST(Decimal, ExpansionAgreesWithTheLibraryOverEveryRange) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const float edges[] = {std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           1.0f,
                           3.0f,
                           1e-7f};
    auto check = [](float value) {
        int exponent10 = 0;
        const std::string digits = libraryDigits(value, exponent10);
        const ExactDecimal d = exactDecimal(value);
        // A failed ASSERT leaves only this lambda; the sweep goes on with the next value.
        ASSERT_EQ(d.digits, digits) << value;
        ASSERT_EQ(d.exponent10, exponent10) << value;
        const EightDigits eight = firstEightDigits(value);
        // The eight digits are cut, not rounded. Short expansions are filled with zeros: "17" is
        // compared as 17000000.
        ASSERT_EQ(eight.digits, std::stoul((digits + "0000000").substr(0, 8))) << value;
        ASSERT_EQ(eight.exponent10, exponent10) << value;
    };
    for (float edge : edges)
        check(edge);
    for (int i = 0; i < 20000; ++i) {
        const float value =
            std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7F7FFFFFu);
        // The mask clears the sign and the lowest exponent bit. The exponent can then not be all
        // ones, which keeps out infinities and NaNs.
        check(value);
        // What the game mostly prints: whole numbers, and short fractions of them.
        const float small =
            static_cast<float>(random() % 100000) / static_cast<float>(1ull << i % 40);
        if (small != 0.0f) check(small);
    }
}

TEST(Decimal, ReadingAgreesWithTheLibrary) {
    std::mt19937 random(11);
    auto check = [](const std::string& text) {
        const float expected = std::strtof(text.c_str(), nullptr);
        const std::optional<float> got = decimalToFloat(text);
        // strtof answers overflow with an infinity, where decimalToFloat must return no value.
        if (std::isinf(expected)) {
            ASSERT_FALSE(got.has_value()) << text;
        } else {
            ASSERT_TRUE(got.has_value()) << text;
            // Comparing bits tells -0 from 0, which an ordinary float comparison would not.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*got), std::bit_cast<std::uint32_t>(expected))
                << text;
        }
    };
    // Several samples sit at rounding borders. 16777217 is a tie that goes to the even 16777216,
    // and 16777219 one that goes to 16777220. 7e-46 is just under half the smallest denormal and
    // gives 0, while 7.1e-46 gives that denormal.
    const char* samples[] = {"0",
                             "-0",
                             "1",
                             ".5",
                             "5.",
                             "0.1",
                             "3.4028235e38",
                             "3.4028236e38",
                             "3.40282357e38",
                             "1e-45",
                             "7e-46",
                             "7.1e-46",
                             "1.4e-45",
                             "1e-50",
                             "16777217",
                             "16777219",
                             "0.000000000000000000000000000000000000000000001",
                             "123456789012345678901234567890",
                             "-2.5E+3",
                             "1e39"};
    for (const char* s : samples)
        check(s);
    // Halfway cases and random numbers of every size.
    for (int i = 0; i < 20000; ++i) {
        const float value =
            std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7F7FFFFFu);
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 12), value);
        check(text);
        const float next = std::nextafter(value, 1e38f);
        // The midpoint of two neighbouring floats is exact in double, but 21 printed digits may
        // round it, so the text lies on the tie or very close to it.
        std::snprintf(text, sizeof text, "%.20e",
                      (static_cast<double>(value) + static_cast<double>(next)) / 2);
        check(text);
    }
}

TEST(Decimal, ReadingRefusesWhatIsNotANumber) {
    for (const char* s : {"", "+", ".", "e5", "1e", "1e+", "1x", "1..2"})
        EXPECT_FALSE(decimalToFloat(s).has_value()) << s;
    // D introduces an exponent just as E does: 1 x 10^2.
    EXPECT_EQ(decimalToFloat("1D2"), 100.0f);
}

}  // namespace
}  // namespace quirdal
