#include "winops/number_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxSignificantDigits = 25;

// Far larger than any digit count a text can hold, yet small enough that adding it to the
// position of the decimal point cannot overflow.
constexpr std::int64_t kWrittenExponentLimit = 1000000000000000;

// Users typing with an East Asian IME on get full-width forms; they should not have to switch
// the IME off to enter a number.
char FoldToAscii(wchar_t unit)
{
    const auto code = static_cast<std::uint32_t>(unit);
    if (code < 0x80) {
        return static_cast<char>(code);
    }
    if (code >= 0xFF10 && code <= 0xFF19) {
        return static_cast<char>('0' + (code - 0xFF10));
    }
    switch (code) {
    case 0xFF0B:
        return '+';
    case 0xFF0D:
        return '-';
    case 0xFF0E:
        return '.';
    case 0xFF24:
        return 'D';
    case 0xFF25:
        return 'E';
    case 0xFF44:
        return 'd';
    case 0xFF45:
        return 'e';
    case 0x3000:
        return ' ';
    default:
        return '\0';
    }
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSign(char c)
{
    return c == '+' || c == '-';
}

bool IsExponentLetter(char c)
{
    return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

// An unsigned integer of up to 1280 bits, least significant limb first: room for the largest
// numbers DecimalToDouble builds, the dividend 10^25 * 2^1074 (1158 bits) and the divisor
// 10^348 shifted left by 52 (1209 bits).
class BigInteger {
  public:
    explicit BigInteger(std::uint32_t value) { limbs_[0] = value; }

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            carry += std::uint64_t{limb} * factor;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }

    void MultiplyByPowerOfTen(std::int64_t power)
    {
        for (; power >= 9; power -= 9)
            MultiplyAdd(1000000000, 0);
        for (; power > 0; --power)
            MultiplyAdd(10, 0);
    }

    void ShiftLeft(int bits)
    {
        const int limbShift = bits / 32;
        const int bitShift = bits % 32;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const int from = i - limbShift;
            std::uint32_t limb = from >= 0 ? limbs_[from] << bitShift : 0;
            if (bitShift != 0 && from >= 1) limb |= limbs_[from - 1] >> (32 - bitShift);
            limbs_[i] = limb;
        }
    }

    // The value of `other` must not be larger.
    void Subtract(const BigInteger& other)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t difference = std::uint64_t{limbs_[i]} - other.limbs_[i] - borrow;
            limbs_[i] = static_cast<std::uint32_t>(difference);
            borrow = difference >> 63;
        }
    }

    int Compare(const BigInteger& other) const
    {
        for (int i = kLimbs - 1; i >= 0; --i) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    int BitLength() const
    {
        for (int i = kLimbs - 1; i >= 0; --i) {
            for (int bit = 31; bit >= 0; --bit) {
                if ((limbs_[i] >> bit) & 1) return i * 32 + bit + 1;
            }
        }
        return 0;
    }

    BigInteger Shifted(int bits) const
    {
        BigInteger shifted = *this;
        shifted.ShiftLeft(bits);
        return shifted;
    }

  private:
    static constexpr int kLimbs = 40;
    std::uint32_t limbs_[kLimbs] = {};
};

// The double nearest to digits * 10^exponent, halfway cases to the even one; the digits are 1 to
// 25 decimal digits, the first not 0. The value is held exactly as a quotient of two integers,
// so that every rounding decision is an exact comparison.
double DecimalToDouble(const char* digits, int count, std::int64_t exponent)
{
    // The value lies in [10^(exponent + count - 1), 10^(exponent + count)): from 10^309 up it is
    // beyond the largest double, below 10^-324 it is nearer to 0 than to the least subnormal.
    if (exponent + count > 309) {
        return std::numeric_limits<double>::infinity();
    }
    if (exponent + count < -323) {
        return 0.0;
    }
    BigInteger numerator(0);
    for (int i = 0; i < count; ++i) {
        numerator.MultiplyAdd(10, static_cast<std::uint32_t>(digits[i] - '0'));
    }
    BigInteger denominator(1);
    if (exponent >= 0) {
        numerator.MultiplyByPowerOfTen(exponent);
    } else {
        denominator.MultiplyByPowerOfTen(-exponent);
    }

    // 2^power <= value < 2^(power + 1).
    int power = numerator.BitLength() - denominator.BitLength();
    const bool below = power >= 0 ? numerator.Compare(denominator.Shifted(power)) < 0
                                  : numerator.Shifted(-power).Compare(denominator) < 0;
    if (below) {
        --power;
    }

    // The place of the last significant bit: 53 bits for a normal double, 2^-1074 for all
    // subnormals. Scaled by it, the value's whole part is the significand, below 2^53.
    const int unit = std::max(power - 52, -1074);
    if (unit >= 0) {
        denominator.ShiftLeft(unit);
    } else {
        numerator.ShiftLeft(-unit);
    }
    std::uint64_t significand = 0;
    for (int bit = 52; bit >= 0; --bit) {
        const BigInteger part = denominator.Shifted(bit);
        if (numerator.Compare(part) >= 0) {
            numerator.Subtract(part);
            significand |= std::uint64_t{1} << bit;
        }
    }
    // What is left of the numerator is the remainder: compared with half the denominator.
    numerator.ShiftLeft(1);
    const int half = numerator.Compare(denominator);
    if (half > 0 || (half == 0 && (significand & 1) != 0)) {
        ++significand;
    }

    // A normal significand carries the implicit bit 2^52, which adds one to the biased exponent
    // field; a subnormal has none and a field of 0. Rounding up to 2^53 carries into the field,
    // and past the largest finite double lands exactly on the infinity's bits.
    std::uint64_t bits = (static_cast<std::uint64_t>(unit + 1074) << 52) + significand;
    const std::uint64_t infinityBits = 0x7FF0000000000000;
    bits = std::min(bits, infinityBits);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

double TextToNumber(std::wstring_view text)
{
    const auto at = [text](std::size_t i) { return i < text.size() ? FoldToAscii(text[i]) : '\0'; };

    std::size_t i = 0;
    while (IsSpace(at(i))) {
        ++i;
    }
    const bool negative = at(i) == '-';
    if (IsSign(at(i))) {
        ++i;
    }

    // The value is digits[0..kept) * 10^exponent.
    char digits[kMaxSignificantDigits];
    int kept = 0;
    std::int64_t exponent = 0;
    bool seen_digit = false;
    bool seen_point = false;
    for (;; ++i) {
        const char c = at(i);
        if (c == '.' && !seen_point) {
            seen_point = true;
            continue;
        }
        if (!IsDigit(c)) {
            break;
        }
        seen_digit = true;
        if (kept == 0 && c == '0') {
            exponent -= seen_point ? 1 : 0;
        } else if (kept < kMaxSignificantDigits) {
            digits[kept++] = c;
            exponent -= seen_point ? 1 : 0;
        } else {
            exponent += seen_point ? 0 : 1;
        }
    }
    if (!seen_digit) {
        return 0.0;
    }

    if (IsExponentLetter(at(i))) {
        std::size_t j = i + 1;
        const bool exponent_negative = at(j) == '-';
        if (IsSign(at(j))) {
            ++j;
        }
        std::int64_t written = 0;
        for (; IsDigit(at(j)); ++j) {
            written = std::min(written * 10 + (at(j) - '0'), kWrittenExponentLimit);
        }
        exponent += exponent_negative ? -written : written;
    }

    if (kept == 0) {
        return negative ? -0.0 : 0.0;
    }
    const double magnitude = DecimalToDouble(digits, kept, exponent);
    return negative ? -magnitude : magnitude;
}

std::int32_t NumberToInteger(double number)
{
    // The conversion to int64 drops the fraction, but is undefined when what is left lies
    // outside the int64 range, so the range is checked in double first. Both bounds are powers of
    // two and therefore exact, and no double lies between -2^63 - 1 and -2^63, so the number
    // itself can be tested rather than its whole part. NaN fails the test too.
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (!(number >= -kTwoToThe63 && number < kTwoToThe63)) {
        return 0;
    }
    // Unsigned conversions wrap by definition, which yields the low word without signed overflow.
    const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
}

IntegerText IntegerToText(std::int32_t value)
{
    // Never grouped, never dependent on the locale. The magnitude is taken unsigned so that the
    // most negative value has one too.
    IntegerText text = {};
    wchar_t reversed[10];
    int count = 0;
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        reversed[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        text.units[text.length++] = L'-';
    }
    while (count > 0) {
        text.units[text.length++] = reversed[--count];
    }
    return text;
}
