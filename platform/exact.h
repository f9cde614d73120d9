// One double rounded to float, or one float widened to double, as the
// conversion would give it with no flush mode set: in the current rounding
// mode, a subnormal float kept. Pd64's stages (pd/vanto_stages.cpp) and
// the processor's double entry (processor/tirovane.cpp) both convert so;
// the grouped conversions of platform/convert.h tell the lanes that need
// these. Portable: any processor with IEEE doubles.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace convert {

// The boundary of the flushes: FLT_MIN, the least normal float, and its
// patterns as a float and as a double. Below it in magnitude a float is
// subnormal. The tests compare t, a pattern shifted left by one.
constexpr float least_normal = 0x1p-126f;
constexpr std::uint32_t least_normal_bits = 0x00800000u;
constexpr std::uint64_t least_normal_dbits = 0x3810000000000000u;
static_assert(least_normal == FLT_MIN && __builtin_bit_cast(float, least_normal_bits) == FLT_MIN &&
              __builtin_bit_cast(double, least_normal_dbits) == FLT_MIN);
constexpr std::uint32_t least_normal_t = least_normal_bits << 1;
constexpr std::uint64_t least_normal_dt = least_normal_dbits << 1;

// Whether a flush mode may change the conversion of v to float:
// 0 < |v| < FLT_MIN, by its pattern alone, so no compare meets an operand
// that denormals-are-zero reads as zero.
inline bool flushable(double v) {
    const std::uint64_t t = __builtin_bit_cast(std::uint64_t, v) << 1;
    return t - 1 < least_normal_dt - 1;
}

// Rounds to float in the current rounding mode.
inline float narrow_exact(double v) {
    if (__builtin_expect(!(std::fabs(v) < static_cast<double>(least_normal)) || v == 0, 1))
        return static_cast<float>(v);
    // A multiple of float's least subnormal: the scaling is exact, the
    // integer at most 2^23 (which is the pattern of the least normal).
    // Rounded to an integer by the arithmetic itself, in the mode that
    // static_cast rounds in (a library's nearbyint may follow another
    // register: x87's, on Windows): next to 2^52 of v's sign the sum's
    // step is 1, and taking 2^52 off again is exact.
    const double x = v * 0x1p149, big = std::signbit(v) ? -0x1p52 : 0x1p52;
    const double m = (x + big) - big;
    const auto mag = static_cast<std::uint32_t>(std::fabs(m));
    return __builtin_bit_cast(float, (std::signbit(v) ? 0x80000000u : 0u) | mag);
}

inline double widen_exact(float f) {
    if (__builtin_expect(!(std::fabs(f) < least_normal), 1))
        return f;
    // Zero or subnormal: its integer pattern times the least subnormal.
    const std::uint32_t u = __builtin_bit_cast(std::uint32_t, f);
    const double mag = static_cast<double>(u & 0x7fffffu) * 0x1p-149;
    return (u >> 31) ? -mag : mag;
}

} // namespace convert
