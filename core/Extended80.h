#pragma once
// The x87 80-bit extended float as the tagged binary stream stores it: 8 bytes of mantissa with an
// explicit integer bit, then sign and a 15-bit exponent (bias 16383), all little-endian. Encoded
// here by hand so that files read the same on every compiler and CPU.
#include <array>
#include <cstdint>

namespace Extended80 {

using Bytes = std::array<unsigned char, 10>;

Bytes fromDouble(double value);
// Exact for every 64-bit integer.
Bytes fromInt64(std::int64_t value);
// Rounded to the nearest double; out of range gives an infinity.
double toDouble(const Bytes &bytes);
// Rounded to the nearest integer (ties to even); false when the value is no finite number in range.
bool toInt64(const Bytes &bytes, std::int64_t &value);

} // namespace Extended80
