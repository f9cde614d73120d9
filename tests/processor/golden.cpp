#include "golden.h"

#include <cmath>

#include <gtest/gtest.h>

namespace golden {

namespace {

using tt::bits;
using tt::constant;
using tt::nan_value;
using tt::Signal;

Expect both(int n, float v) { return {n, Kind::both, bits(v), bits(v)}; }
Expect both_bits(int n, std::uint32_t b) { return {n, Kind::both, b, b}; }
Expect linux_only(int n, float v) { return {n, Kind::linux_only, bits(v), 0}; }
Expect linux_only_bits(int n, std::uint32_t b) { return {n, Kind::linux_only, b, 0}; }
Expect per_build(int n, std::uint32_t linux_b, std::uint32_t windows_b) {
    return {n, Kind::per_build, linux_b, windows_b};
}

// Zero output where the phase behind it is a product with a zero factor
// (elapsed or enable), which is +0 in either order.
void zeros(std::vector<Expect> &v, int from, int to) {
    for (int n = from; n <= to; n++)
        v.push_back(both_bits(n, 0x00000000));
}

void nans(std::vector<Expect> &v, int from, int to) {
    for (int n = from; n <= to; n++)
        v.push_back({n, Kind::nan, 0, 0});
}

std::vector<int> every(int first, int step, int length) {
    std::vector<int> v;
    for (int n = first; n < length; n += step)
        v.push_back(n);
    return v;
}

std::vector<Expect> with(std::vector<Expect> v, void (*add)(std::vector<Expect> &, int, int),
                         int from, int to) {
    add(v, from, to);
    return v;
}

Signal window(int from, int to, float inside, float outside) {
    return [=](int n) { return n >= from && n <= to ? inside : outside; };
}

std::vector<Case> build() {
    std::vector<Case> c;

    // Steps of 441 / 44100 = 0.01: the count runs 1..99, 0, so the period
    // is exactly 100 samples. At elapsed 1 and 2 both orders compute
    // inv_rate * 441 times 1 or 2, which round alike.
    c.push_back({"Steady441Hz",
                 1000,
                 constant(441),
                 constant(0),
                 {both_bits(0, 0x00000000), both_bits(1, 0x3C23D70A), both_bits(2, 0x3CA3D70A),
                  per_build(3, 0x3CF5C28F, 0x3CF5C28E), per_build(30, 0x3E999999, 0x3E99999A),
                  linux_only_bits(50, 0x3F000000), linux_only_bits(99, 0x3F7D70A3),
                  both_bits(100, 0x00000000), both_bits(101, 0x3C23D70A)},
                 every(100, 100, 1000)});

    // The new frequency waits for the period in progress to end.
    c.push_back({"FrequencyChangeWaitsForPeriodEnd",
                 301,
                 [](int n) { return n < 50 ? 441.0f : 882.0f; },
                 constant(0),
                 {linux_only(51, 0.50999999f), linux_only_bits(99, 0x3F7D70A3),
                  both_bits(100, 0x00000000), both(101, 0.0199999996f), both(102, 0.0399999991f),
                  linux_only(149, 0.979999959f), both_bits(150, 0x00000000)},
                 std::vector<int>{100, 150, 200, 250, 300}});

    // Sample 30 is computed exactly as in the steady case, hence its
    // Windows bits.
    c.push_back({"ResetHoldsRampAtZero", 300, constant(441), window(30, 39, -1.0f, 0.0f),
                 with({per_build(30, 0x3E999999, 0x3E99999A), both(41, 0.00999999978f),
                       both_bits(140, 0x00000000)},
                      zeros, 31, 40),
                 std::vector<int>{31, 140, 240}});

    // A negative frequency ramps down from 1; at elapsed 1 and 2 both
    // orders agree (as above).
    c.push_back(
        {"NegativeFrequency",
         202,
         constant(-441),
         constant(0),
         {both_bits(0, 0x00000000), both(1, 0.99000001f), both(2, 0.980000019f),
          linux_only(99, 0.0100000501f), both_bits(100, 0x00000000), both(101, 0.99000001f)},
         std::nullopt});

    c.push_back({"ZeroFrequencyThenRamp", 200, [](int n) { return n < 10 ? 0.0f : 441.0f; },
                 constant(0),
                 with({both(11, 0.00999999978f), both_bits(110, 0x00000000)}, zeros, 0, 10),
                 std::vector<int>{110}});

    // Period 44.1: nine drops 44 apart, one 45 after, every 441 samples.
    std::vector<int> drops_1k;
    for (int start = 45; start < 1000; start += 441)
        for (int j = 0; j < 10 && start + 44 * j < 1000; j++)
            drops_1k.push_back(start + 44 * j);
    c.push_back(
        {"FractionalPeriod1000Hz",
         1000,
         constant(1000),
         constant(0),
         {both(1, 0.0226757359f), linux_only(44, 0.997732401f), linux_only(45, 0.0204081964f)},
         drops_1k});

    c.push_back({"FullRateStaysAtZero", 64, constant(44100), constant(0), with({}, zeros, 0, 63),
                 std::vector<int>{}});

    // 0.5 is inv_rate * 22050 at elapsed 1 in either order.
    std::vector<Expect> half;
    for (int n = 0; n < 64; n++)
        half.push_back(both_bits(n, n % 2 ? 0x3F000000 : 0x00000000));
    c.push_back({"HalfRateAlternates", 64, constant(22050), constant(0), half, every(2, 2, 64)});

    // The reset makes the frequency -0, which is not negative; the phase
    // of sample 49 still gets the +1 it was computed with.
    c.push_back({"ResetDuringNegativeRamp", 62, constant(-441), window(50, 59, -1.0f, 0.0f),
                 with({linux_only(49, 0.50999999f), linux_only(50, 0.5f), both(61, 0.99000001f)},
                      zeros, 51, 60),
                 std::nullopt});

    // Sample 44 wraps the falling ramp to -0.0204 (the fraction of the
    // period 44.1), and sample 45 takes in the positive frequency: the
    // output is that phase + 1 (0.979591787), then the rising ramp from
    // a count of 1.9.
    c.push_back({"PositiveAfterNegativeStaysInRange",
                 200,
                 [](int n) { return n < 45 ? -1000.0f : 1000.0f; },
                 constant(0),
                 {both_bits(44, 0x3B149C00), both_bits(45, 0x3F7AC687),
                  per_build(46, 0x3D3078C7, 0x3D3078C8), per_build(89, 0x3C949BB8, 0x3C949BB7)},
                 std::nullopt});

    // A NaN frequency makes the count NaN; the sample after, the finite
    // frequency restarts it from 0, so the ramp is the steady one two
    // samples late.
    c.push_back({"NaNFrequencyRecovers", 300, [](int n) { return n == 0 ? nan_value : 441.0f; },
                 constant(0),
                 with({both_bits(0, 0x00000000), both_bits(2, 0x00000000), both_bits(3, 0x3C23D70A),
                       both_bits(4, 0x3CA3D70A), per_build(5, 0x3CF5C28F, 0x3CF5C28E),
                       both_bits(102, 0x00000000)},
                      nans, 1, 1),
                 std::vector<int>{102, 202}});

    // An infinite frequency gives a period of 0 and a NaN count for as
    // long as it is taken in (at every sample, since a NaN phase never
    // rises).
    c.push_back({"InfiniteFrequencyRecovers", 300,
                 [](int n) { return n < 10 ? tt::inf_value : 441.0f; }, constant(0),
                 with({both_bits(0, 0x00000000), both_bits(11, 0x00000000),
                       both_bits(12, 0x3C23D70A), both_bits(111, 0x00000000)},
                      nans, 1, 10),
                 std::vector<int>{111, 211}});

    c.push_back({"NaNResetStops", 64, constant(441),
                 [](int n) { return n >= 5 ? nan_value : 0.0f; },
                 with({both_bits(0, 0x00000000), both_bits(1, 0x3C23D70A), both_bits(2, 0x3CA3D70A),
                       per_build(3, 0x3CF5C28F, 0x3CF5C28E)},
                      zeros, 6, 63),
                 std::vector<int>{6}});

    // The reset wins over an infinite frequency: NaN until the reset
    // (sample 10 shows the phase before), then +0 while it holds; the
    // frequency is 441 Hz by the time it lets go at sample 60, so the ramp
    // starts from 0 as it would after any reset.
    c.push_back(
        {"ResetWinsOverInfiniteFrequency", 300,
         [](int n) { return n < 50 ? tt::inf_value : 441.0f; }, window(10, 59, -1.0f, 0.0f),
         with(with({both_bits(0, 0x00000000), both_bits(61, 0x3C23D70A), both_bits(62, 0x3CA3D70A),
                    per_build(63, 0x3CF5C28F, 0x3CF5C28E), both_bits(160, 0x00000000)},
                   nans, 1, 10),
              zeros, 11, 60),
         std::vector<int>{160, 260}});

    // A NaN reset from the start holds against a NaN frequency; when it
    // lets go the NaN is taken in (NaN at 21-40), and -441 Hz from sample
    // 40 restarts the falling ramp.
    c.push_back({"NaNResetWinsOverNaNFrequency", 200,
                 [](int n) { return n < 40 ? nan_value : -441.0f; },
                 [](int n) { return n < 20 ? nan_value : 0.0f; },
                 with(with({both_bits(41, 0x00000000), both(42, 0.99000001f),
                            both(43, 0.980000019f), both_bits(141, 0x00000000)},
                           zeros, 0, 20),
                      nans, 21, 40),
                 std::nullopt});
    return c;
}

} // namespace

std::optional<std::uint32_t> bits_for(const Expect &e, phasor::Order order) {
    const bool win = order == phasor::Order::windows_build;
    switch (e.kind) {
    case Kind::both:
        return e.linux_bits;
    case Kind::linux_only:
        if (win)
            return std::nullopt;
        return e.linux_bits;
    case Kind::per_build:
        return win ? e.windows_bits : e.linux_bits;
    case Kind::nan:
        break;
    }
    return std::nullopt;
}

const std::vector<Case> &cases() {
    static const std::vector<Case> all = build();
    return all;
}

void expect_documented(const Case &c, const std::vector<float> &out, phasor::Order order) {
    int checked = 0;
    for (const Expect &e : c.expects) {
        SCOPED_TRACE(::testing::Message() << "sample " << e.n);
        ASSERT_LT(e.n, c.length);
        if (e.kind == Kind::nan) {
            EXPECT_TRUE(std::isnan(out[e.n])) << out[e.n];
            checked++;
        } else if (auto want = bits_for(e, order)) {
            EXPECT_EQ(*want, tt::bits(out[e.n])) << out[e.n];
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
    if (c.drops) {
        std::vector<int> drops;
        for (int n = 1; n < c.length; n++)
            if (out[n] < out[n - 1])
                drops.push_back(n);
        EXPECT_EQ(*c.drops, drops);
    }
}

} // namespace golden
