// The phasor's rule, one plain sample at a time: the C library's fmodf at
// every sample, no constant kept, nothing skipped, written from what the
// phasor does rather than from the fast paths. The fast paths of
// compute() must give its bits under every floating-point mode; the
// tests hold them to it, and hold the rule itself to documented outputs
// in both builds' product orders.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/cpu.h"
#include "processor/product.h"
#include "processor/state.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

struct Rule {
    Order order = native;
    int given_rate = 0;
    int clamped_rate = 0;
    float inv_rate = 0;
    State state{};

    explicit Rule(int rate, Order o = native) : order(o) { start(rate); }

    void start(int rate) {
        given_rate = rate;
        clamped_rate = std::max(rate, 1);
        inv_rate = 1.0f / static_cast<float>(clamped_rate);
        state = State{};
    }

    // One sample from the state the sample before left.
    float step(float freq_in, float reset_in) {
        const State before = state;
        const float rate = static_cast<float>(clamped_rate);

        const float phase_mag = std::fabs(before.phase);
        // A NaN magnitude compares false, so the frequency is taken in.
        const bool hold = phase_mag > before.phase_mag;
        const float held_freq = hold ? before.held_freq : freq_in;

        const bool stopped = std::isnan(reset_in) || reset_in == -1.0f;
        float enable = stopped ? 0.0f : 1.0f;
        // Opaque, so that no product with it is folded away: with results
        // or operands flushed x * 1 is not x for a subnormal x.
        cpu::opaque(enable);
        const float w = held_freq * enable;
        const float period = rate / w;
        const float run = (std::isnan(w) || w == 0.0f) ? 0.0f : 1.0f;
        // A NaN count counts as -1, as if a period had just ended, so the
        // ramp starts again from 0 once the period is a number. The -1 is
        // opaque: -1 + 1 is -0 when rounding down.
        float minus_one = -1.0f;
        cpu::opaque(minus_one);
        const float e = std::isnan(before.elapsed) ? minus_one : before.elapsed;
        const float count = (e + 1.0f) * run;
        // A period flushed to zero from a finite frequency: the count wraps
        // at every sample.
        const bool flushed = period == 0.0f && run == 1.0f && std::fabs(w) <= FLT_MAX;
        float elapsed =
            flushed && count == count ? std::copysign(0.0f, count) : std::fmod(count, period);

        float phase, sign;
        if (order == Order::linux_build) {
            const float slope = slope_of(enable, inv_rate, held_freq);
            phase = phase_product<Order::linux_build>(elapsed, enable, inv_rate, held_freq, slope);
            sign = w < 0.0f ? 1.0f : 0.0f;
        } else {
            phase = phase_product<Order::windows_build>(elapsed, enable, inv_rate, held_freq, 0.0f);
            sign = (w < 0.0f || std::isnan(w)) ? 1.0f : 0.0f;
        }
        // The reset wins over a NaN or infinite frequency: while it holds,
        // the count, the phase and the sign term are +0, as they would be
        // for a finite frequency (w = inf * 0 alone would make them NaN).
        if (stopped && !std::isfinite(held_freq)) {
            elapsed = 0.0f;
            phase = 0.0f;
            sign = 0.0f;
        }
        // The sign term lifts the phase it was computed with.
        const float out = std::fmod(before.phase + before.sign, 1.0f);

        state = State{phase_mag, held_freq, elapsed, phase, sign};
        return out;
    }
};

} // namespace phasor

VANTO_END
