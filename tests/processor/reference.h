// A plain per-sample model of the held-frequency phasor, written from its
// description rather than from the processor, so that the processor can be
// compared with it bit for bit on any input. Both builds' arithmetic is
// modelled; each build of the tests checks both orders against the
// documented values.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/cpu.h"
#include "platform/flavour.h"

namespace ref {

enum class Order {
    // Linux: phase = ((enable * inv_rate) * freq) * elapsed; a NaN
    // frequency does not count as negative.
    linux_x86_64,
    // Windows: phase = ((elapsed * inv_rate) * freq) * enable; a NaN
    // frequency counts as negative.
    windows_i686,
};

constexpr Order native = flavour::windows_order ? Order::windows_i686 : Order::linux_x86_64;

struct Model {
    Order order = native;
    int given_rate = 0;
    int clamped_rate = 0;
    float inv_rate = 0;
    // [0] this sample, [1] the sample before, as in the processor.
    float phase_mag[2] = {0, 0};
    float held_freq[2] = {0, 0};
    float elapsed[2] = {0, 0};
    float phase[2] = {0, 0};
    float sign[2] = {0, 0};

    explicit Model(int rate, Order o = native) : order(o) { start(rate); }

    void start(int rate) {
        given_rate = rate;
        clamped_rate = std::max(rate, 1);
        inv_rate = 1.0f / static_cast<float>(clamped_rate);
        for (float *pair : {phase_mag, held_freq, elapsed, phase, sign})
            pair[0] = pair[1] = 0.0f;
    }

    float step(float freq_in, float reset_in) {
        const float rate = static_cast<float>(clamped_rate);

        phase_mag[0] = std::fabs(phase[1]);
        // A NaN magnitude compares false, so the frequency is taken in.
        const bool hold = phase_mag[0] > phase_mag[1];
        held_freq[0] = hold ? held_freq[1] : freq_in;

        const bool stopped = std::isnan(reset_in) || reset_in == -1.0f;
        float enable = stopped ? 0.0f : 1.0f;
        // Opaque, so that no product with it is folded away: with results
        // or operands flushed x * 1 is not x for a subnormal x.
        cpu::opaque(enable);
        const float w = held_freq[0] * enable;
        const float period = rate / w;
        const float run = (std::isnan(w) || w == 0.0f) ? 0.0f : 1.0f;
        // A NaN count counts as -1, as if a period had just ended, so the
        // ramp starts again from 0 once the period is a number. The -1 is
        // opaque: -1 + 1 is -0 when rounding down.
        float minus_one = -1.0f;
        cpu::opaque(minus_one);
        const float e = std::isnan(elapsed[1]) ? minus_one : elapsed[1];
        const float count = (e + 1.0f) * run;
        // A period flushed to zero from a finite frequency: the count wraps
        // at every sample.
        const bool flushed = period == 0.0f && run == 1.0f && std::fabs(w) <= FLT_MAX;
        elapsed[0] =
            flushed && count == count ? std::copysign(0.0f, count) : std::fmod(count, period);

        if (order == Order::linux_x86_64) {
            const float a = enable * inv_rate;
            const float b = a * held_freq[0];
            phase[0] = b * elapsed[0];
            sign[0] = w < 0.0f ? 1.0f : 0.0f;
        } else {
            const float a = elapsed[0] * inv_rate;
            const float b = a * held_freq[0];
            phase[0] = b * enable;
            sign[0] = (w < 0.0f || std::isnan(w)) ? 1.0f : 0.0f;
        }
        // The reset wins over a NaN or infinite frequency: while it holds,
        // the count, the phase and the sign term are +0, as they would be
        // for a finite frequency (w = inf * 0 alone would make them NaN).
        if (stopped && !std::isfinite(held_freq[0])) {
            elapsed[0] = 0.0f;
            phase[0] = 0.0f;
            sign[0] = 0.0f;
        }
        // The sign term lifts the phase it was computed with.
        const float out = std::fmod(phase[1] + sign[1], 1.0f);

        phase_mag[1] = phase_mag[0];
        held_freq[1] = held_freq[0];
        elapsed[1] = elapsed[0];
        phase[1] = phase[0];
        sign[1] = sign[0];
        return out;
    }
};

} // namespace ref
