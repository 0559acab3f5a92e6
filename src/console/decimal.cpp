#include "console/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <vector>

namespace quirdal {

namespace {

// A non-negative integer of any size, 32-bit limbs, least significant first.
class Big {
  public:
    explicit Big(std::uint64_t value = 0) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    bool isZero() const { return limbs_.empty(); }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    void shiftLeft(int bits) {
        if (isZero() || bits <= 0) return;
        const int whole = bits / 32, part = bits % 32;
        std::vector<std::uint32_t> shifted(limbs_.size() + whole + 1, 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t wide = static_cast<std::uint64_t>(limbs_[i]) << part;
            shifted[i + whole] |= static_cast<std::uint32_t>(wide);
            shifted[i + whole + 1] |= static_cast<std::uint32_t>(wide >> 32);
        }
        limbs_ = std::move(shifted);
        trim();
    }

    // Divides by a small divisor and returns the remainder.
    std::uint32_t divideSmall(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t current = (remainder << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    int bitLength() const {
        if (isZero()) return 0;
        return static_cast<int>(32 * (limbs_.size() - 1)) + std::bit_width(limbs_.back());
    }

    friend int compare(const Big& a, const Big& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

    // this -= other, where other <= this.
    void subtract(const Big& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t difference = static_cast<std::int64_t>(limbs_[i]) - borrow -
                                      (i < other.limbs_.size() ? other.limbs_[i] : 0);
            borrow = difference < 0;
            if (borrow) difference += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(difference);
        }
        trim();
    }

    std::string decimalDigits() const {
        if (isZero()) return "0";
        Big rest = *this;
        std::string digits;
        while (!rest.isZero()) {
            std::uint32_t chunk = rest.divideSmall(1000000000);
            for (int i = 0; i < 9; ++i) {
                digits += static_cast<char>('0' + chunk % 10);
                chunk /= 10;
            }
        }
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();  // leading, reversed
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

  private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// n x 10^exponent, for exponent >= 0.
void scaleByPowerOfTen(Big& n, int exponent) {
    for (; exponent >= 9; exponent -= 9)
        n.multiplyAdd(1000000000);
    for (; exponent > 0; --exponent)
        n.multiplyAdd(10);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// floor(numerator / denominator) for a quotient below 2^26; the numerator keeps the rest.
std::uint32_t smallQuotient(Big& numerator, const Big& denominator) {
    std::uint32_t quotient = 0;
    for (int bit = 25; bit >= 0; --bit) {
        Big shifted = denominator;
        shifted.shiftLeft(bit);
        if (compare(numerator, shifted) >= 0) {
            numerator.subtract(shifted);
            quotient |= 1u << bit;
        }
    }
    return quotient;
}

// The float nearest to numerator / denominator (both non-zero), or nullopt past the range.
std::optional<float> nearestFloat(const Big& numerator, const Big& denominator) {
    // value = q x 2^b with a 24-bit q, or b = -149 for the smallest (subnormal) values.
    int b = numerator.bitLength() - denominator.bitLength() - 24;
    for (;;) {
        if (b < -149) b = -149;
        Big num = numerator, den = denominator;
        if (b < 0) num.shiftLeft(-b);
        if (b > 0) den.shiftLeft(b);
        std::uint32_t q = smallQuotient(num, den);
        if (q >= (1u << 24)) {
            ++b;
            continue;
        }
        if (q < (1u << 23) && b > -149) {
            --b;
            continue;
        }
        // Round half to even: compare twice the rest with the divisor.
        num.shiftLeft(1);
        const int half = compare(num, den);
        if (half > 0 || (half == 0 && (q & 1u))) ++q;
        if (q == (1u << 24)) {
            q = 1u << 23;
            ++b;
        }
        if (q < (1u << 23)) return std::bit_cast<float>(q);  // subnormal (b is -149)
        const int biased = b + 23 + 127;
        if (biased >= 255) return std::nullopt;
        return std::bit_cast<float>((static_cast<std::uint32_t>(biased) << 23) | (q - (1u << 23)));
    }
}

// A finite value's magnitude as mantissa x 2^exponent.
struct Binary {
    std::uint32_t mantissa;
    int exponent;
};

Binary binaryOf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
    const std::uint32_t field = bits >> 23;
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    if (field == 0) return {fraction, -149};
    return {fraction | 1u << 23, static_cast<int>(field) - 150};
}

__extension__ typedef unsigned __int128 Wide;

constexpr int widePowers = 39;
constexpr std::array<Wide, widePowers> powersOfTen = [] {
    std::array<Wide, widePowers> powers{};
    Wide power = 1;
    for (Wide& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Most of the values the game prints are small multiples of a power of two:
// mantissa x 2^exponent = (mantissa x 5^-exponent) x 10^exponent is then a 128-bit integer
// times a power of ten, and its digits need no long arithmetic. Fills `scaled` x
// 10^`exponent10` when it fits.
bool asWideDecimal(Binary b, Wide& scaled, int& exponent10) {
    const int zeros = std::countr_zero(b.mantissa);  // the mantissa is not zero here
    Wide n = b.mantissa >> zeros;
    const int exponent = b.exponent + zeros;
    if (exponent >= 0) {
        if (exponent > 103) return false;  // the mantissa has at most 24 bits
        scaled = n << exponent;
        exponent10 = 0;
        return true;
    }
    if (exponent < -44) return false;  // 5^44 x 2^24 still fits
    for (int i = 0; i < -exponent; ++i)
        n *= 5;
    scaled = n;
    exponent10 = exponent;
    return true;
}

// Answers are mostly short numbers: digits that make an integer of at most 2^24 and a power
// of ten of at most 10^10 are both exact in single precision, so one multiplication or
// division rounds their quotient or product once, as the reading must.
std::optional<float> shortDecimal(std::string_view digits, long long exponent10) {
    constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr long long largestPower = std::size(powers) - 1;
    if (digits.size() > 8 || exponent10 > largestPower || exponent10 < -largestPower)
        return std::nullopt;
    std::uint32_t integer = 0;
    for (char c : digits)
        integer = integer * 10 + static_cast<std::uint32_t>(c - '0');
    if (integer > 1u << 24) return std::nullopt;
    const float whole = static_cast<float>(integer);
    return exponent10 >= 0 ? whole * powers[exponent10] : whole / powers[-exponent10];
}

}  // namespace

EightDigits firstEightDigits(float value) {
    const Binary b = binaryOf(value);
    if (b.mantissa == 0) return {};
    Wide scaled = 0;
    int exponent10 = 0;
    if (asWideDecimal(b, scaled, exponent10)) {
        int count = 1;
        while (count < widePowers && scaled >= powersOfTen[count])
            ++count;
        const Wide eight =
            count >= 8 ? scaled / powersOfTen[count - 8] : scaled * powersOfTen[8 - count];
        return {static_cast<std::uint32_t>(eight), exponent10 + count - 1};
    }
    const ExactDecimal exact = exactDecimal(value);
    std::uint32_t eight = 0;
    for (std::size_t i = 0; i < 8; ++i)
        eight = eight * 10 + (i < exact.digits.size() ? exact.digits[i] - '0' : 0);
    return {eight, exact.exponent10};
}

ExactDecimal exactDecimal(float value) {
    const auto [mantissa, exponent] = binaryOf(value);
    if (mantissa == 0) return {"0", 0};
    // magnitude = mantissa x 2^exponent = (mantissa x 5^-exponent) x 10^exponent.
    Big n(mantissa);
    int exponent10 = 0;
    if (exponent >= 0) {
        n.shiftLeft(exponent);
    } else {
        for (int i = 0; i < -exponent; ++i)
            n.multiplyAdd(5);
        exponent10 = exponent;
    }
    std::string digits = n.decimalDigits();
    exponent10 += static_cast<int>(digits.size()) - 1;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return {digits, exponent10};
}

std::optional<float> decimalToFloat(std::string_view number) {
    std::size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    std::string digits;  // significant digits, leading zeros dropped
    long long exponent10 = 0;
    bool point = false, anyDigit = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.' && !point) {
            point = true;
        } else if (isDigit(c)) {
            anyDigit = true;
            if (!digits.empty() || c != '0') digits += c;
            if (point) --exponent10;
        } else {
            break;
        }
    }
    if (!anyDigit) return std::nullopt;
    if (i < number.size()) {
        const char e = number[i];
        if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return std::nullopt;
        ++i;
        bool negativeExponent = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negativeExponent = number[i++] == '-';
        if (i == number.size()) return std::nullopt;
        long long written = 0;
        for (; i < number.size(); ++i) {
            if (!isDigit(number[i])) return std::nullopt;
            written = std::min<long long>(written * 10 + (number[i] - '0'), 1'000'000'000);
        }
        exponent10 += negativeExponent ? -written : written;
    }
    const float zero = negative ? -0.0f : 0.0f;
    if (digits.empty()) return zero;
    if (const auto exact = shortDecimal(digits, exponent10)) return negative ? -*exact : *exact;
    // value = digits x 10^exponent10; its first digit stands for 10^(size + exponent10 - 1).
    const long long leading = static_cast<long long>(digits.size()) + exponent10 - 1;
    if (leading > 39) return std::nullopt;
    if (leading < -47) return zero;
    Big numerator(0);
    for (char c : digits)
        numerator.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
    Big denominator(1);
    if (exponent10 >= 0)
        scaleByPowerOfTen(numerator, static_cast<int>(exponent10));
    else
        scaleByPowerOfTen(denominator, static_cast<int>(-exponent10));
    const std::optional<float> magnitude = nearestFloat(numerator, denominator);
    if (!magnitude) return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

}  // namespace quirdal
