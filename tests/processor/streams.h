// Random input streams for the processor tests: frequencies and reset
// values where the arithmetic has edges, patterns that hold for a while,
// and block sizes as hosts give them and others.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "support.h"

namespace streams {

using tt::bits;
using tt::from_bits;
using tt::inf_value;
using tt::nan_value;

struct Random {
    std::mt19937 gen;
    explicit Random(unsigned seed) : gen(seed) {}
    int below(int k) { return static_cast<int>(gen() % static_cast<unsigned>(k)); }
    bool one_in(int k) { return below(k) == 0; }
    float unit() { return static_cast<float>(gen() >> 8) * (1.0f / 16777216.0f); }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
    // A float up to ulps steps away (either way) from v.
    float near(float v, int ulps) {
        const int d = below(2 * ulps + 1) - ulps;
        return from_bits(bits(v) + static_cast<std::uint32_t>(d));
    }
    float any_bits() { return from_bits(static_cast<std::uint32_t>(gen())); }
};

inline int random_rate(Random &r) {
    static const int rates[] = {
        44100, 48000, 96000,  192000, 22050,  8000,    11025,      88200,          1, 2, 7,
        0,     -1,    -44100, 192001, 250000, 1000000, 2147483647, -2147483647 - 1};
    if (r.below(3))
        return rates[r.below(static_cast<int>(sizeof rates / sizeof rates[0]))];
    return 1 + r.below(200000);
}

// A frequency. Most are ordinary; the others sit where the arithmetic has
// edges: periods of a whole number of samples (the count meets the period
// exactly or within an ulp), periods at a power of two, subnormals, zeros,
// the largest floats, the infinities and NaN.
inline float random_freq(Random &r, int rate) {
    const float fr = static_cast<float>(std::max(rate, 1));
    const float sign = r.below(5) ? 1.0f : -1.0f;
    const int kind = r.below(1000);
    if (kind < 400)
        return sign * r.between(1.0f, std::min(fr / 2, 20000.0f));
    if (kind < 530) {
        const float k = static_cast<float>(1 + r.below(r.below(3) ? 200 : 5000));
        return sign * r.near(fr / k, 3);
    }
    if (kind < 600) {
        // Periods just around 2^j samples, from 4 to 2^21.
        const float p = std::ldexp(1.0f, 2 + r.below(20)) + r.between(-5.0f, 2.0f);
        return sign * fr / p;
    }
    if (kind < 700)
        // Periods of a few samples, around the smallest the run takes.
        return sign * fr / r.between(1.0f, 12.0f);
    if (kind < 760)
        return sign * r.between(0.0f, 0.05f);
    if (kind < 800)
        return sign * r.between(0.0f, 1e-6f);
    if (kind < 840)
        return sign * from_bits(1 + static_cast<std::uint32_t>(r.below(0x01000000)));
    if (kind < 870)
        return r.below(2) ? 0.0f : -0.0f;
    if (kind < 890)
        return sign * (r.below(2) ? FLT_MAX : r.near(FLT_MAX, 4));
    if (kind < 910)
        return sign * fr * static_cast<float>(1 + r.below(1000));
    if (kind < 920)
        return r.below(2) ? sign * inf_value : (r.below(2) ? nan_value : -nan_value);
    if (kind < 930)
        return r.any_bits();
    return sign * r.between(0.0f, fr);
}

inline float random_reset(Random &r) {
    switch (r.below(14)) {
    case 0:
        return r.below(2) ? nan_value : from_bits(0xFF812345u);
    case 1:
        return r.below(2) ? inf_value : -inf_value;
    case 2:
        return r.below(2) ? -0.99999994f : -1.00000012f; // -1 +- 1 ulp
    case 3:
        return r.between(-3, 3);
    case 4:
        return r.below(2) ? -0.0f : from_bits(1);
    case 5:
        return r.any_bits();
    default:
        return -1.0f;
    }
}

// The inputs of one stream: patterns that hold for a while.
struct Source {
    Random *rnd;
    int rate;
    int freq_pattern = 0, reset_pattern = 0;
    float freq = 0, other = 0, reset = 0, stop = -1;
    int phase = 0, every = 1;

    Source(Random &r, int rt) : rnd(&r), rate(rt) { renew(); }

    void renew() {
        Random &r = *rnd;
        freq_pattern = r.below(7);
        reset_pattern = r.below(6);
        freq = random_freq(r, rate);
        other = random_freq(r, rate);
        stop = r.below(3) ? -1.0f : random_reset(r);
        reset = 0.0f;
        every = 1 + r.below(r.below(2) ? 3 : 40);
    }

    void next(float &f, float &x) {
        Random &r = *rnd;
        if (r.one_in(2500))
            renew();
        phase++;
        switch (freq_pattern) {
        case 0:
        case 1:
            // Steady.
            break;
        case 2:
            // A new value every sample, mostly ordinary ones.
            freq = r.below(10) ? r.between(20.0f, 6000.0f) : random_freq(r, rate);
            break;
        case 3:
            // Two values in turn.
            std::swap(freq, other);
            break;
        case 4:
            if (r.one_in(150))
                freq = random_freq(r, rate);
            break;
        case 6:
            // NaN and the infinities now and then, also while the reset
            // holds, between ordinary frequencies.
            if (r.one_in(12))
                freq = r.below(3) ? random_freq(r, rate)
                                  : (r.below(2) ? (r.below(2) ? inf_value : -inf_value)
                                                : (r.below(2) ? nan_value : -nan_value));
            break;
        default:
            if (r.one_in(9))
                freq = random_freq(r, rate);
            break;
        }
        switch (reset_pattern) {
        case 0:
        case 1:
            reset = 0.0f;
            break;
        case 2:
            // Stopped and running in turn, every `every` samples.
            reset = (phase / every) % 2 ? stop : 0.0f;
            break;
        case 3:
            if (r.one_in(60))
                reset = reset == 0.0f ? stop : 0.0f;
            break;
        case 4:
            reset = r.below(4) ? 0.0f : random_reset(r);
            break;
        default:
            // Values that run the ramp but are not 0.
            reset = r.below(3) ? r.between(-0.999f, 5.0f) : (r.below(2) ? inf_value : -7.0f);
            break;
        }
        f = freq;
        x = reset;
    }
};

inline int random_count(Random &r) {
    switch (r.below(8)) {
    case 0:
        return 1;
    case 1:
        return 1 + 2 * r.below(8);
    case 2:
        return r.below(4) ? 1 + r.below(700) : 0;
    case 3:
        return 4 * (1 + r.below(16)) + r.below(4);
    default:
        return 64;
    }
}

} // namespace streams
