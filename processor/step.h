// The exact scalar step of the phasor and what it precomputes per held
// frequency: the per-sample arithmetic, bit for bit, with its remainders
// taken by shortcuts where they are exact (doc/exactness.md).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "platform/cpu.h"
#include "platform/flavour.h"
#include "util/floatbits.h"

namespace phasor {

using flavour::windows_order;

using floatbits::bits;
using floatbits::from_bits;

// A finite frequency above rate / FLT_MIN (only at rates below 4) gives a
// period below the smallest normal float, which flush-to-zero, the mode
// the object runs in, turns into 0: fmodf would then make the phasor NaN
// from a finite input, for as long as it is held. Such a period is shorter
// than any sample, so the count wraps to 0 at every sample instead. An
// infinite frequency keeps its NaN.
inline bool flushed_period(float period, float w) {
    return period == 0.0f && w == w && w != 0.0f && std::fabs(w) <= FLT_MAX;
}

// How a sample forms its count: (e + 1) * run, (e + 1) itself (run 1),
// or not at all: while the reset holds a NaN or infinite frequency, count
// and phase are +0 (see Constants::fill). plus_one is 1, the truth value
// of run == 1, which the compiler then stores as it is.
enum class Count : unsigned char { times_run, plus_one, cleared };

// What a held frequency and an enable value fix for every sample they
// meet: computed once per frequency instead of once per sample, with the
// very operations of the per-sample arithmetic, so the bits are the same.
struct Side {
    float period;
    float pabs;  // |period|
    float pabs2; // 2 |period|, exact (or inf)
    float run;   // 0 or 1
    float sign;  // 0 or 1
    float c;     // (enable * inv_rate) * held frequency, the Linux product
    float en;    // 0 or 1
    Count count;
    bool flushed; // see rem()
};

// fmodf(a, period), exactly: a itself below |period|, one exact
// subtraction (Sterbenz) below 2 |period|, the library otherwise. Float
// compares are safe under denormals-are-zero: a flushed compare is true
// only when the real one is. The difference is never subnormal, which
// flush-to-zero would change: a = (elapsed + 1) * run is 0, NaN or at
// least 2^-25 in magnitude, so |period| > 2^-26 and the difference is a
// multiple of its ulp. copysign keeps a zero's sign in any rounding mode.
inline float rem(float a, const Side &s) {
    const float m = std::fabs(a);
    if (m < s.pabs)
        return a;
    if (m < s.pabs2)
        return std::copysign(m - s.pabs, a);
    if (s.flushed && a == a)
        return std::copysign(0.0f, a);
    return std::fmod(a, s.period);
}

// fmodf(b, 1.0f) the same way.
inline float rem1(float b) {
    const float m = std::fabs(b);
    if (m < 1.0f)
        return b;
    if (m < 2.0f)
        return std::copysign(m - 1.0f, b);
    return std::fmod(b, 1.0f);
}

// The constants of a held frequency. They are made anew in every call,
// not kept in the object: the public fields stay the whole state, and
// they hang on the floating-point modes, which only a read of the mode
// register would tell (on x86 a read that waits for the work in flight).
struct Constants {
    float rate;
    float inv;
    std::uint32_t key; // bits of the held frequency the sides are for
    float hf;
    Side side[2];
    bool have0;
    // For runs of the block loop below (enable 1).
    bool vec_ok;  // the frequency allows a run at all
    bool frozen;  // w = 0 whether enabled or not: see still()
    bool nocheck; // outputs are the phases themselves
    float vbound; // counts stay below this: 2^20 and P's binade

    float phase_of(float el, const Side &s) const {
        if constexpr (windows_order)
            return ((el * inv) * hf) * s.en;
        else
            return s.c * el;
    }

    // The constants of enable e for the held frequency.
    void fill(int e) {
        Side &s = side[e];
        // An opaque 1 or 0: a product with a known 1 would be folded away,
        // but under flush-to-zero or denormals-are-zero hf * 1 is not hf
        // for a subnormal hf, and the per-sample arithmetic multiplies.
        float en = e ? 1.0f : 0.0f;
        cpu::opaque(en);
        s.en = en;
        const float w = hf * s.en;
        s.period = rate / w;
        s.run = (w == w && w != 0.0f) ? 1.0f : 0.0f;
        if constexpr (flavour::nan_negative)
            s.sign = (w < 0.0f || w != w) ? 1.0f : 0.0f;
        else
            s.sign = w < 0.0f ? 1.0f : 0.0f;
        s.c = (s.en * inv) * hf;
        s.pabs = std::fabs(s.period);
        s.pabs2 = 2.0f * s.pabs;
        s.count = static_cast<Count>(s.run == 1.0f);
        s.flushed = flushed_period(s.period, w);
        // The reset wins over a NaN or infinite frequency: inf * 0 would
        // make the count NaN, so instead count, phase and sign term are +0,
        // as a finite frequency under the reset leaves them, and the ramp
        // starts from 0 when the reset lets go.
        if (e == 0 && !(std::fabs(hf) <= FLT_MAX)) {
            s.count = Count::cleared;
            s.sign = 0.0f;
        }
    }

    // A new held frequency. The constants of enable 0 follow on first use:
    // a division saved where nothing stops.
    void refill(float h) {
        key = bits(h);
        hf = h;
        have0 = false;
        fill(1);
        const Side &s = side[1];
        const float ah = std::fabs(h);
        // Periods of 8 samples or more (at most one wrap per group of 4),
        // counts below 2^20 (each phase then rises strictly above the one
        // before, see run()), and a frequency far from the subnormals.
        vec_ok = s.count == Count::plus_one && ah >= 0x1p-30f && ah <= 0x1p30f && s.pabs >= 8.0f &&
                 s.pabs <= 0x1p20f;
        vbound = 0x1p20f;
        nocheck = false;
        frozen = s.count != Count::plus_one && ah <= FLT_MAX;
        if (vec_ok) {
            // 2^(e+1) for the binade [2^e, 2^(e+1)) of the period: counts
            // below it are multiples of the period's ulp.
            const float binade = from_bits((bits(s.pabs) & 0x7F800000u) + 0x00800000u);
            vbound = binade < vbound ? binade : vbound;
            // The phase grows with the count, so the largest count below
            // the period bounds every phase of a run.
            const float below = from_bits(bits(s.pabs) - 1);
            nocheck = h > 0.0f && phase_of(below, s) < 1.0f;
        }
    }

    const Side &get(bool en) {
        if (en)
            return side[1];
        if (!have0) {
            fill(0);
            have0 = true;
        }
        return side[0];
    }
};

// The count before a sample: a NaN count counts as -1, as if a period had
// just ended, so that the ramp starts again from 0 once the period is a
// number. The -1 is opaque: -1 + 1 is -0 when rounding down.
inline float count_before(float el) {
    if (__builtin_expect(el == el, 1))
        return el;
    float minus_one = -1.0f;
    cpu::opaque(minus_one);
    return minus_one;
}

// One sample, exactly as the per-sample arithmetic; the state in locals.
struct Scalar {
    float pm, el, ph, sg;

    inline float step(Constants &k, float f, float x) {
        const float pm0 = std::fabs(ph);
        // A rising phase keeps the held frequency, whose constants are
        // already there; only a frequency taken in may need new ones.
        if (!(pm0 > pm) && bits(f) != k.key)
            k.refill(f);
        const bool en = x == x && x != -1.0f;
        const Side &s = k.get(en);
        const float a = count_before(el) + 1.0f;
        float el0 = 0.0f, ph0 = 0.0f;
        // (el + 1) * 1 is el + 1 bit for bit: el + 1 is never subnormal.
        if (__builtin_expect(s.count == Count::plus_one, 1)) {
            el0 = rem(a, s);
            ph0 = k.phase_of(el0, s);
        } else if (s.count == Count::times_run) {
            el0 = rem(a * s.run, s);
            ph0 = k.phase_of(el0, s);
        }
        const float out = rem1(ph + sg);
        pm = pm0;
        el = el0;
        ph = ph0;
        sg = s.sign;
        return out;
    }
};

} // namespace phasor
