/*
 * Converts between doubles or 64-bit integers and the ten-byte form using integer shifts. pack and
 * unpack alone know the byte order; the conversions work on sign, 64-bit mantissa and biased
 * exponent. A finite number is mantissa * 2^(exponent - 16383 - 63), as the binary point sits
 * behind the top bit. The writing side shifts nonzero numbers until bit 63 is set.
 */
#include "core/Extended80.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace Extended80 {

namespace {

constexpr int Bias = 16383;

Bytes pack(bool negative, std::uint64_t mantissa, int exponent)
{
    Bytes out{};
    for (int i = 0; i < 8; ++i)
        out[size_t(i)] = static_cast<unsigned char>(mantissa >> (8 * i));
    const unsigned top = (negative ? 0x8000u : 0u) | (unsigned(exponent) & 0x7FFFu);
    out[8] = static_cast<unsigned char>(top & 0xFF);
    out[9] = static_cast<unsigned char>(top >> 8);
    return out;
}

void unpack(const Bytes &bytes, bool &negative, std::uint64_t &mantissa, int &exponent)
{
    mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | bytes[size_t(i)];
    const unsigned top = unsigned(bytes[8]) | (unsigned(bytes[9]) << 8);
    negative = top & 0x8000u;
    exponent = int(top & 0x7FFFu);
}

} // namespace

Bytes fromDouble(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int e = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (e == 0x7FF) // infinity keeps only the integer bit; a NaN is made quiet
        return pack(negative, fraction ? 0xC000000000000000ull : 0x8000000000000000ull, 0x7FFF);
    if (e == 0) {
        if (fraction == 0)
            return pack(negative, 0, 0);
        // A denormal double is fraction * 2^-1074 and becomes a normal number here. Fraction 1 has
        // shift 63 and exponent 63 - 1074 - 63 + 16383 = 15309.
        const int shift = std::countl_zero(fraction);
        return pack(negative, fraction << shift, 63 - 1074 - shift + Bias);
    }
    // The implied leading 1 becomes bit 63 and the 52 fraction bits move up by 11 to lie right
    // below it.
    return pack(negative, (std::uint64_t(1) << 63) | (fraction << 11), e - 1023 + Bias);
}

Bytes fromInt64(std::int64_t value)
{
    if (value == 0)
        return pack(false, 0, 0);
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest int64 has no positive counterpart; its magnitude
    // 2^63 fits here.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    const int shift = std::countl_zero(magnitude);
    // 5 has 61 leading zeros, so the exponent is 63 - 61 + 16383 = 16385, meaning 1.25 * 2^2.
    return pack(negative, magnitude << shift, 63 - shift + Bias);
}

double toDouble(const Bytes &bytes)
{
    bool negative;
    std::uint64_t mantissa;
    int exponent;
    unpack(bytes, negative, mantissa, exponent);
    double result;
    if (exponent == 0x7FFF) {
        // Shifting out the integer bit leaves the fraction, which is zero for an infinity and
        // nonzero for a NaN.
        result = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        result = 0.0;
    } else {
        // Denormals use the exponent of 1.
        result = std::ldexp(double(mantissa), std::max(exponent, 1) - Bias - 63);
    }
    return negative ? -result : result;
}

bool toInt64(const Bytes &bytes, std::int64_t &value)
{
    bool negative;
    std::uint64_t mantissa;
    int exponent;
    unpack(bytes, negative, mantissa, exponent);
    value = 0;
    if (exponent == 0x7FFF)
        return false;
    const int shift = std::max(exponent, 1) - Bias - 63;
    std::uint64_t magnitude;
    if (mantissa == 0) {
        magnitude = 0;
    } else if (shift >= 0) {
        // The shift must not push a set bit out above bit 63, or the magnitude would silently lose
        // it.
        if (shift >= 64 || (mantissa >> (63 - shift)) > 1)
            return false;
        magnitude = mantissa << shift;
    } else if (shift < -64) {
        // Below 2^64 / 2^65, thus less than one half: rounds to zero.
        magnitude = 0;
    } else {
        const int down = -shift;
        // C++ leaves a shift by 64 undefined, so that width is handled apart.
        const std::uint64_t quotient = down == 64 ? 0 : mantissa >> down;
        const std::uint64_t remainder = down == 64 ? mantissa : mantissa & ((std::uint64_t(1) << down) - 1);
        const std::uint64_t half = std::uint64_t(1) << (down - 1);
        magnitude = quotient;
        // 2.5 has quotient 2 and a remainder of exactly half, so it stays 2; 3.5 goes from 3 to 4.
        if (remainder > half || (remainder == half && (quotient & 1)))
            ++magnitude;
    }
    // The negative side reaches one further, to 2^63.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    if (magnitude > limit)
        return false;
    value = negative ? std::int64_t(std::uint64_t(0) - magnitude) : std::int64_t(magnitude);
    return true;
}

} // namespace Extended80
