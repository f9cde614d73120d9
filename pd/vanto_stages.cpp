#include "pd/vanto_stages.h"

#include <cmath>
#include <cstdint>

#include "platform/convert.h"
#include "util/build.h"
#include "util/floatbits.h"

VANTO_BEGIN

// The conversions keep float's subnormal values, which a 32-bit Pd
// carries through a bypassed object, although the block's flush modes
// are set: the hardware conversion would flush them (and read them as
// zero). Such values take a path of exact steps on normal numbers.
//
// The vex build (-mavx2; platform/paths.h): everything is inlined into the
// two entries (flatten), which call nothing: its object has no names but
// theirs and their table, so no VEX-encoded copy of a shared inline
// function is there for a linker to pick for the plain build, and no
// vector register lives across a call (which could spill it to mingw's
// 16-byte aligned stack by an aligned 32-byte move).
namespace vanto_stages::VANTO_PATH {

namespace {

// Rounds to float in the current rounding mode.
inline float narrow_exact(double v) {
    if (__builtin_expect(!(std::fabs(v) < static_cast<double>(convert::least_normal)) || v == 0, 1))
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
    return floatbits::from_bits((std::signbit(v) ? 0x80000000u : 0u) | mag);
}

inline double widen_exact(float f) {
    if (__builtin_expect(!(std::fabs(f) < convert::least_normal), 1))
        return f;
    // Zero or subnormal: its integer pattern times the least subnormal.
    const std::uint32_t u = floatbits::bits(f);
    const double mag = static_cast<double>(u & 0x7fffffu) * 0x1p-149;
    return (u >> 31) ? -mag : mag;
}

// The groups, each followed by the exact steps for the lanes it tells
// (seldom), then the rest one by one.
template <class From, class To, unsigned (*group)(const From *, To *), To (*exact)(From)>
inline void convert_stage(const From *in, To *out, int count) {
    const From *const end = in + count;
    const From *const groups_end = end - static_cast<unsigned>(count) % convert::lanes;
    for (; in != groups_end; in += convert::lanes, out += convert::lanes)
        if (unsigned told = group(in, out); __builtin_expect(told != 0, 0))
            for (int i = 0; told; i++, told >>= 1)
                if (told & 1)
                    out[i] = exact(in[i]);
    for (; in != end; in++, out++)
        *out = exact(*in);
}

} // namespace

__attribute__((flatten)) void narrow(const double *in, float *out, int count) {
    convert_stage<double, float, convert::narrow, narrow_exact>(in, out, count);
}

__attribute__((flatten)) void widen(const float *in, double *out, int count) {
    convert_stage<float, double, convert::widen, widen_exact>(in, out, count);
}

const Stages stages = {narrow, widen};

} // namespace vanto_stages::VANTO_PATH

VANTO_END
