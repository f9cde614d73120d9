// Input signals of the compute benchmarks, shared by the Google Benchmark
// program (Linux) and the self-timed one (Windows).
#pragma once

#include <random>
#include <vector>

#include "util/floatbits.h"

namespace bench {

enum class Case {
    steady,       // 441 Hz, running
    changing,     // a new frequency every sample, 220-880 Hz at random
    toggling,     // 441 Hz, the reset input -1 every other sample
    denormal_off, // the reference for the next three: 441 Hz, reset 0
    denormal_freq,
    denormal_reset,
    denormal_both,
};

struct Inputs {
    std::vector<float> freq, reset;
};

// 2^16 samples: blocks of 64 cycle through them.
inline Inputs make_inputs(Case c) {
    const int length = 1 << 16;
    Inputs in{std::vector<float>(length, 441.0f), std::vector<float>(length, 0.0f)};
    std::mt19937 gen(12345);
    for (int n = 0; n < length; n++) {
        switch (c) {
        case Case::changing:
            in.freq[n] = 220.0f + 660.0f * static_cast<float>(gen() >> 8) / 16777216.0f;
            break;
        case Case::toggling:
            in.reset[n] = n % 2 ? -1.0f : 0.0f;
            break;
        case Case::denormal_freq:
            in.freq[n] = floatbits::from_bits(0x00012345u + (n & 7));
            break;
        case Case::denormal_reset:
            in.reset[n] = floatbits::from_bits(0x00054321u);
            break;
        case Case::denormal_both:
            in.freq[n] = floatbits::from_bits(0x00012345u + (n & 7));
            in.reset[n] = floatbits::from_bits(0x00054321u);
            break;
        default:
            break;
        }
    }
    return in;
}

constexpr int block = 64;

} // namespace bench
