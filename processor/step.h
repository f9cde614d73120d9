// The exact scalar step of the phasor: the per-sample rule, bit for bit,
// from the constants of its held frequency, with its remainders taken by
// shortcuts where they are exact (doc/exactness.md).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/cpu.h"
#include "processor/constants.h"
#include "processor/state.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

// fmodf(a, period), exactly: a itself below |period|, one exact
// subtraction (Sterbenz) below 2 |period| (rem_shortcut tells which a
// these two take), the library otherwise. Float compares are safe under
// denormals-are-zero: a flushed compare is true only when the real one
// is. The difference is never subnormal, which flush-to-zero would
// change: a = (elapsed + 1) * run is 0, NaN or at least 2^-25 in
// magnitude, so |period| > 2^-26 and the difference is a multiple of its
// ulp. copysign keeps a zero's sign in any rounding mode.
inline float rem(float a, const Side &s) {
    const float m = std::fabs(a);
    if (m < s.period_mag)
        return a;
    if (m < s.period_mag2)
        return std::copysign(m - s.period_mag, a);
    if (s.flushed && a == a)
        return std::copysign(0.0f, a);
    return std::fmod(a, s.period);
}

// Whether rem(a, s) is one of its two shortcuts.
inline bool rem_shortcut(float a, const Side &s) { return std::fabs(a) < s.period_mag2; }

// fmodf(b, 1.0f) the same way.
inline float rem1(float b) {
    const float m = std::fabs(b);
    if (m < 1.0f)
        return b;
    if (m < 2.0f)
        return std::copysign(m - 1.0f, b);
    return std::fmod(b, 1.0f);
}

// The count before a sample: a NaN count counts as -1, as if a period had
// just ended, so that the ramp starts again from 0 once the period is a
// number. The -1 is opaque: -1 + 1 is -0 when rounding down.
inline float count_before(float elapsed) {
    if (__builtin_expect(elapsed == elapsed, 1))
        return elapsed;
    float minus_one = -1.0f;
    cpu::opaque(minus_one);
    return minus_one;
}

// Whether constants made in an earlier block are those constants_of
// would make now: for the same held frequency and rate, under the same
// rounding mode (processor/rounding.h), and for a frequency that runs
// take (rising_ok), whose constants no flush can change, as all their
// operands and results are normal numbers (doc/exactness.md). Others
// are made anew.
inline bool kept_holds(const Constants &k, std::uint64_t made_under, float held_freq, Rate r,
                       std::uint64_t rounding) {
    return k.rising_ok && made_under == rounding && bits(k.held_freq) == bits(held_freq) &&
           bits(k.rate.inv_rate) == bits(r.inv_rate) && bits(k.rate.rate) == bits(r.rate);
}

// One sample, exactly as the per-sample rule. (Inlined into both entries
// of compute, as it was into the one.)
inline __attribute__((always_inline)) float step(State &st, InForce &in_force, float freq,
                                                 float reset) {
    const float phase_mag = std::fabs(st.phase);
    // A rising phase keeps the held frequency, whose constants are already
    // there; only a frequency taken in may need new ones.
    if (!(phase_mag > st.phase_mag) && bits(freq) != bits(st.held_freq)) {
        in_force.take(freq);
        st.held_freq = freq;
    }
    const bool enabled = reset == reset && reset != -1.0f;
    const Side &s = in_force.side(enabled);
    const Constants &k = in_force.constants();
    const float count = count_before(st.elapsed) + 1.0f;
    float elapsed = 0.0f, phase = 0.0f;
    // (elapsed + 1) * 1 is elapsed + 1 bit for bit: elapsed + 1 is never
    // subnormal.
    if (__builtin_expect(s.count == Count::plus_one, 1)) {
        elapsed = rem(count, s);
        phase = k.phase_of(elapsed, s);
    } else if (s.count == Count::times_run) {
        elapsed = rem(count * s.run, s);
        phase = k.phase_of(elapsed, s);
    }
    const float out = rem1(st.phase + st.sign);
    st.phase_mag = phase_mag;
    st.elapsed = elapsed;
    st.phase = phase;
    st.sign = s.sign;
    return out;
}

} // namespace phasor

VANTO_END
