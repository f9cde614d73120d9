// Helpers shared by the processor tests: bit views of floats, input
// signals, and running the processor or the plain rule over them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "processor/rule.h"
#include "processor/tirovane.h"
#include "util/floatbits.h"

namespace tt {

using floatbits::bits;
using floatbits::from_bits;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// A signal as a function of the sample index.
using Signal = std::function<float(int)>;

inline Signal constant(float v) {
    return [v](int) { return v; };
}

struct Inputs {
    std::vector<float> freq;
    std::vector<float> reset;
    int size() const { return static_cast<int>(freq.size()); }
};

inline Inputs make_inputs(int length, const Signal &freq, const Signal &reset) {
    Inputs in;
    for (int n = 0; n < length; n++) {
        in.freq.push_back(freq(n));
        in.reset.push_back(reset(n));
    }
    return in;
}

// Runs the processor from its current state, in blocks of the given sizes
// (the last block is cut to what is left; an empty list means one block).
inline std::vector<float> run(tirovane &p, const Inputs &in, const std::vector<int> &blocks = {}) {
    std::vector<float> out(in.freq.size(), -7.0f);
    std::vector<float> f = in.freq, x = in.reset;
    int done = 0;
    std::size_t b = 0;
    while (done < in.size()) {
        int count = blocks.empty() ? in.size() : blocks[b++ % blocks.size()];
        if (count > in.size() - done)
            count = in.size() - done;
        float *ins[2] = {f.data() + done, x.data() + done};
        float *outs[1] = {out.data() + done};
        p.compute(count, ins, outs);
        done += count;
    }
    return out;
}

inline std::vector<float> run(phasor::Rule &m, const Inputs &in) {
    std::vector<float> out;
    for (int n = 0; n < in.size(); n++)
        out.push_back(m.step(in.freq[n], in.reset[n]));
    return out;
}

// Equal bit for bit, except that any NaN matches any NaN.
inline ::testing::AssertionResult same_value(float expected, float actual) {
    if (std::isnan(expected) ? std::isnan(actual) : bits(expected) == bits(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << expected << " (0x" << std::hex << bits(expected) << "), got " << actual
           << " (0x" << bits(actual) << std::dec << ")";
}

inline ::testing::AssertionResult same_outputs(const std::vector<float> &expected,
                                               const std::vector<float> &actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "lengths " << expected.size() << " and " << actual.size();
    for (std::size_t n = 0; n < expected.size(); n++) {
        auto r = same_value(expected[n], actual[n]);
        if (!r)
            return r << " at sample " << n;
    }
    return ::testing::AssertionSuccess();
}

// The processor's state against a snapshot of itself, element by element.
inline ::testing::AssertionResult same_state(const tirovane &want, const tirovane &got) {
    if (want.given_rate != got.given_rate || want.clamped_rate != got.clamped_rate)
        return ::testing::AssertionFailure()
               << "rates " << got.given_rate << "/" << got.clamped_rate << ", expected "
               << want.given_rate << "/" << want.clamped_rate;
    const struct {
        const char *name;
        const float *want;
        const float *got;
        int size;
    } fields[] = {{"phase_mag", want.phase_mag, got.phase_mag, 2},
                  {"held_freq", want.held_freq, got.held_freq, 2},
                  {"elapsed", want.elapsed, got.elapsed, 2},
                  {"phase", want.phase, got.phase, 2},
                  {"sign", want.sign, got.sign, 2},
                  {"inv_rate", &want.inv_rate, &got.inv_rate, 1}};
    for (const auto &q : fields)
        for (int i = 0; i < q.size; i++) {
            auto r = same_value(q.want[i], q.got[i]);
            if (!r)
                return r << " in " << q.name << "[" << i << "]";
        }
    return ::testing::AssertionSuccess();
}

// What the processor's last sample left, as the rule holds it.
inline phasor::State state_before(const tirovane &p) {
    return {p.phase_mag[1], p.held_freq[1], p.elapsed[1], p.phase[1], p.sign[1]};
}

// The processor's whole state against the rule's: between samples both
// elements of each pair hold what the last sample left.
inline ::testing::AssertionResult same_state(const phasor::Rule &m, const tirovane &p) {
    tirovane want;
    want.given_rate = m.given_rate;
    want.clamped_rate = m.clamped_rate;
    want.inv_rate = m.inv_rate;
    const phasor::State &s = m.state;
    for (int i = 0; i < 2; i++) {
        want.phase_mag[i] = s.phase_mag;
        want.held_freq[i] = s.held_freq;
        want.elapsed[i] = s.elapsed;
        want.phase[i] = s.phase;
        want.sign[i] = s.sign;
    }
    return same_state(want, p);
}

} // namespace tt
