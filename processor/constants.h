// What a held frequency fixes for every sample it meets: computed once
// per frequency instead of once per sample, with the very operations of
// the per-sample rule (processor/rule.h), so the bits are the same.
// Each is a value made by one function and never edited afterwards.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>

#include "platform/cpu.h"
#include "platform/flavour.h"
#include "processor/product.h"
#include "util/build.h"
#include "util/floatbits.h"

VANTO_BEGIN

namespace phasor {

using floatbits::bits;
using floatbits::from_bits;

// The rate as the arithmetic reads it: clamped_rate as a float, and
// inv_rate.
struct Rate {
    float rate;
    float inv_rate;
};

// A finite frequency above rate / FLT_MIN (only at rates below 4) gives a
// period below the smallest normal float, which flush-to-zero, the mode
// the object runs in, turns into 0: fmodf would then make the phasor NaN
// from a finite input, for as long as it is held. Such a period is shorter
// than any sample, so the count wraps to 0 at every sample instead. An
// infinite frequency keeps its NaN.
inline bool flushed_period(float period, float w) {
    return period == 0.0f && w == w && w != 0.0f && std::fabs(w) <= FLT_MAX;
}

// How a sample forms its count: (elapsed + 1) * run, (elapsed + 1) itself
// (run 1), or not at all: while the reset holds a NaN or infinite
// frequency, count and phase are +0 (see side_of). plus_one is 1, the
// truth value of run == 1, which the compiler then stores as it is.
enum class Count : unsigned char { times_run, plus_one, cleared };

// What a held frequency and an enable value fix.
struct Side {
    float period;
    float period_mag;  // |period|
    float period_mag2; // 2 |period|, exact (or inf)
    float run;         // 0 or 1
    float sign;        // 0 or 1
    float slope;       // (enable * inv_rate) * held_freq: the Linux order's phase per count
    float enable;      // 0 or 1
    Count count;
    bool flushed; // see rem()
};

inline Side side_of(float held_freq, Rate r, bool enabled) {
    Side s;
    // An opaque 1 or 0: a product with a known 1 would be folded away,
    // but under flush-to-zero or denormals-are-zero hf * 1 is not hf for
    // a subnormal hf, and the per-sample rule multiplies.
    float enable = enabled ? 1.0f : 0.0f;
    cpu::opaque(enable);
    s.enable = enable;
    const float w = held_freq * enable;
    s.period = r.rate / w;
    s.slope = slope_of(enable, r.inv_rate, held_freq);
    s.period_mag = std::fabs(s.period);
    s.period_mag2 = 2.0f * s.period_mag;
    // A normal w, as every frequency that a run takes: a number, neither 0
    // nor infinite, so what follows comes out as here.
    const float aw = std::fabs(w);
    if (__builtin_expect(aw >= FLT_MIN && aw <= FLT_MAX, 1)) {
        s.run = 1.0f;
        s.sign = w < 0.0f ? 1.0f : 0.0f;
        s.count = Count::plus_one;
        s.flushed = s.period == 0.0f;
        return s;
    }
    s.run = (w == w && w != 0.0f) ? 1.0f : 0.0f;
    if constexpr (flavour::nan_negative)
        s.sign = (w < 0.0f || w != w) ? 1.0f : 0.0f;
    else
        s.sign = w < 0.0f ? 1.0f : 0.0f;
    s.count = static_cast<Count>(s.run == 1.0f);
    s.flushed = flushed_period(s.period, w);
    // The reset wins over a NaN or infinite frequency: inf * 0 would make
    // the count NaN, so instead count, phase and sign term are +0, as a
    // finite frequency under the reset leaves them, and the ramp starts
    // from 0 when the reset lets go.
    if (!enabled && !(std::fabs(held_freq) <= FLT_MAX)) {
        s.count = Count::cleared;
        s.sign = 0.0f;
    }
    return s;
}

// The constants of one held frequency: its running side (enable 1) and
// what the runs of processor/runs.h may assume of it. Not part of the
// state: the public fields stay the whole state. The processor keeps
// them from block to block only where they provably still hold
// (kept_holds in processor/step.h, keyed by the rounding mode).
struct Constants {
    Rate rate;
    float held_freq; // the frequency they are for
    Side running;
    // A run of four at a time (run_rising) may start.
    bool rising_ok;
    // w = 0 whether enabled or not (run_still).
    bool still_ok;
    // The outputs of a run are the phases themselves.
    bool nocheck;
    // Counts of a run stay below this: 2^20, and the top of the period's
    // binade.
    float count_bound;

    // The phase of a count on a side: phase_product's order for one lane,
    // written out (through phase_product the runs take some 2 % more
    // instructions, make bench-instructions shows; the differential tests
    // hold both to the rule's bits).
    float phase_of(float elapsed, const Side &s) const {
        if constexpr (windows_order)
            return ((elapsed * rate.inv_rate) * held_freq) * s.enable;
        else
            return s.slope * elapsed;
    }
};

// lo <= m <= hi for a magnitude m (sign bit clear, or NaN) and normal
// bounds, in one unsigned compare of the bits: their order is the
// numbers' there, and a NaN's lie above infinity's. (The same under
// denormals-are-zero, where a subnormal m would compare as 0: it is
// below lo either way.)
inline bool within(float m, float lo, float hi) {
    return bits(m) - bits(lo) <= bits(hi) - bits(lo);
}

inline Constants constants_of(float held_freq, Rate r) {
    Constants k;
    k.rate = r;
    k.held_freq = held_freq;
    k.running = side_of(held_freq, r, true);
    const Side &s = k.running;
    const float ah = std::fabs(held_freq);
    // Periods of 8 samples or more (at most one wrap per group of 4),
    // counts below 2^20 (each phase then rises strictly above the one
    // before, see run()), and a frequency far from the subnormals.
    k.rising_ok = s.count == Count::plus_one && within(ah, 0x1p-30f, 0x1p30f) &&
                  within(s.period_mag, 8.0f, 0x1p20f);
    k.count_bound = 0x1p20f;
    k.nocheck = false;
    k.still_ok = s.count != Count::plus_one && ah <= FLT_MAX;
    if (k.rising_ok) {
        // 2^(e+1) for the binade [2^e, 2^(e+1)) of the period: counts
        // below it are multiples of the period's ulp.
        const float binade = from_bits((bits(s.period_mag) & 0x7F800000u) + 0x00800000u);
        k.count_bound = binade < k.count_bound ? binade : k.count_bound;
        // The phase grows with the count, so the largest count below the
        // period bounds every phase of a run.
        const float below = from_bits(bits(s.period_mag) - 1);
        k.nocheck = held_freq > 0.0f && k.phase_of(below, s) < 1.0f;
    }
    return k;
}

// The constants in force over a block: those of the held frequency, in
// the processor's keeping (see kept_holds()), replaced whole when another
// is taken in, and its side for enable 0, made at the first stopped
// sample after that (a division saved where nothing stops).
class InForce {
  public:
    explicit InForce(Constants &k) : k_(k) {}

    const Constants &constants() const { return k_; }

    void take(float held_freq) {
        // Made where they stay: an assignment would build them aside and
        // copy them, at every period that begins at another frequency.
        new (&k_) Constants(constants_of(held_freq, k_.rate));
        have_stopped_ = false;
    }

    // The same, for constants already made (by constants_of).
    void adopt(const Constants &k) {
        k_ = k;
        have_stopped_ = false;
    }

    const Side &side(bool enabled) {
        if (enabled)
            return k_.running;
        if (!have_stopped_) {
            stopped_ = side_of(k_.held_freq, k_.rate, false);
            have_stopped_ = true;
        }
        return stopped_;
    }

  private:
    // (take() builds over the old ones, which need no destructor.)
    static_assert(std::is_trivially_destructible_v<Constants>);
    Constants &k_;
    Side stopped_; // (read only once made)
    bool have_stopped_ = false;
};

} // namespace phasor

VANTO_END
