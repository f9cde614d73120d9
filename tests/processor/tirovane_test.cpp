#include "processor/tirovane.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golden.h"
#include "platform/flavour.h"
#include "processor/rule.h"
#include "support.h"
#include "tests/support/fpenv.h"
#include "ui/UI.h"

namespace {

using tt::bits;
using tt::constant;
using tt::inf_value;
using tt::Inputs;
using tt::nan_value;
using tt::same_outputs;
using tt::same_state;
using tt::same_value;
using tt::Signal;

tirovane started(int rate = 44100) {
    tirovane p;
    p.init(rate);
    return p;
}

// Frequencies and resets that change often, for tests that need the
// processor to pass through most of its paths (no NaN frequency, which
// would end everything in NaN).
float varied_freq(int n) {
    if (n < 120)
        return 441;
    if (n < 260)
        return 1000;
    if (n < 300)
        return -2205;
    if (n < 340)
        return 0;
    if (n < 400)
        return 22050;
    if (n < 520)
        return 7.5f;
    if (n < 600)
        return 44100;
    if (n < 700)
        return -333.3f;
    if (n < 800)
        return 15000;
    return 123.456f + static_cast<float>(n % 3);
}

float varied_reset(int n) {
    if (n >= 150 && n <= 170)
        return -1;
    if (n >= 420 && n <= 430)
        return nan_value;
    if (n >= 610 && n <= 615)
        return 0.25f;
    return n % 97 == 0 ? -1.0f : 0.0f;
}

Inputs varied(int length) { return tt::make_inputs(length, varied_freq, varied_reset); }

bool all_pairs_zero(const tirovane &p) {
    for (int i = 0; i < 2; i++)
        if (bits(p.phase_mag[i]) || bits(p.held_freq[i]) || bits(p.elapsed[i]) ||
            bits(p.phase[i]) || bits(p.sign[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Shape: ports, rates, user interface, a new object.

TEST(TirovaneShape, NewObjectIsAllZero) {
    tirovane p;
    EXPECT_TRUE(all_pairs_zero(p));
    EXPECT_EQ(0, p.given_rate);
    EXPECT_EQ(0, p.clamped_rate);
    EXPECT_EQ(0u, bits(p.inv_rate));
}

TEST(TirovaneShape, PortCounts) {
    tirovane p;
    dsp &d = p;
    EXPECT_EQ(2, d.getNumInputs());
    EXPECT_EQ(1, d.getNumOutputs());
}

TEST(TirovaneShape, ChannelRates) {
    struct Row {
        int channel;
        int input_rate;
        int output_rate;
    };
    const Row rows[] = {{INT_MIN, -1, -1}, {-2, -1, -1}, {-1, -1, -1}, {0, 1, 1},
                        {1, 1, -1},        {2, -1, -1},  {3, -1, -1},  {INT_MAX, -1, -1}};
    tirovane p;
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "channel " << r.channel);
        EXPECT_EQ(r.input_rate, p.getInputRate(r.channel));
        EXPECT_EQ(r.output_rate, p.getOutputRate(r.channel));
    }
}

class RecordingUI : public UI {
  public:
    std::vector<std::string> calls;

    void openTabBox(const char *label) override { add("openTabBox", label); }
    void openHorizontalBox(const char *label) override { add("openHorizontalBox", label); }
    void openVerticalBox(const char *label) override { add("openVerticalBox", label); }
    void closeBox() override { add("closeBox", nullptr); }
    void addButton(const char *label, float *) override { add("addButton", label); }
    void addCheckButton(const char *label, float *) override { add("addCheckButton", label); }
    void addVerticalSlider(const char *label, float *, float, float, float, float) override {
        add("addVerticalSlider", label);
    }
    void addHorizontalSlider(const char *label, float *, float, float, float, float) override {
        add("addHorizontalSlider", label);
    }
    void addNumEntry(const char *label, float *, float, float, float, float) override {
        add("addNumEntry", label);
    }
    void addHorizontalBargraph(const char *label, float *, float, float) override {
        add("addHorizontalBargraph", label);
    }
    void addVerticalBargraph(const char *label, float *, float, float) override {
        add("addVerticalBargraph", label);
    }
    void declare(float *, const char *key, const char *) override { add("declare", key); }

  private:
    void add(const char *what, const char *label) {
        calls.push_back(std::string(what) + (label ? std::string(" ") + label : std::string()));
    }
};

TEST(TirovaneShape, DeclaresOneEmptyNamedBox) {
    tirovane p;
    RecordingUI ui;
    p.buildUserInterface(&ui);
    EXPECT_EQ((std::vector<std::string>{"openVerticalBox tirovane", "closeBox"}), ui.calls);
}

// ---------------------------------------------------------------------------
// Sample rate.

TEST(TirovaneInit, RateIsClampedAndInverted) {
    struct Row {
        int rate;
        int clamped;
        std::uint32_t inv_bits;
    };
    const Row rows[] = {
        {INT_MIN, 1, 0x3F800000},
        {-3, 1, 0x3F800000},
        {0, 1, 0x3F800000},
        {1, 1, 0x3F800000},
        {2, 2, 0x3F000000},
        {44100, 44100, bits(1.0f / 44100.0f)},
        {191999, 191999, bits(1.0f / 191999.0f)},
        {192000, 192000, 0x36AEC33E},
        // No upper limit: an 8x oversampled subpatch at 48 kHz.
        {384000, 384000, 0x362EC33E},
        {250000, 250000, 0x368637BD},
        // Beyond 2^24 the rate itself rounds as it becomes a float.
        {16777217, 16777217, 0x33800000},
        {INT_MAX, INT_MAX, 0x30000000},
    };
    const Inputs in = varied(400);
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "rate " << r.rate);
        tirovane p = started(r.rate);
        EXPECT_EQ(r.rate, p.given_rate);
        EXPECT_EQ(r.clamped, p.clamped_rate);
        EXPECT_EQ(r.inv_bits, bits(p.inv_rate));
        EXPECT_TRUE(all_pairs_zero(p));
        // Only the clamped rate reaches the arithmetic.
        tirovane q = started(r.clamped);
        EXPECT_TRUE(same_outputs(tt::run(q, in), tt::run(p, in)));
    }
}

TEST(TirovaneInit, InitGoesThroughVirtualInstanceInit) {
    struct Spy : tirovane {
        std::vector<int> seen;
        void instanceInit(int sample_rate) override {
            seen.push_back(sample_rate);
            tirovane::instanceInit(sample_rate);
        }
    };
    Spy spy;
    dsp &d = spy;
    d.init(48000);
    d.init(-7);
    EXPECT_EQ((std::vector<int>{48000, -7}), spy.seen);
    EXPECT_EQ(-7, spy.given_rate);
    EXPECT_EQ(1, spy.clamped_rate);
}

TEST(TirovaneInit, RestartsARunningProcessor) {
    void (*const starts[])(tirovane &, int) = {
        [](tirovane &p, int rate) { p.init(rate); },
        [](tirovane &p, int rate) { p.instanceInit(rate); },
    };
    const Inputs in = varied(700);
    for (auto restart : starts) {
        tirovane p = started(44100);
        tt::run(p, in);
        ASSERT_FALSE(all_pairs_zero(p));
        restart(p, 48000);
        EXPECT_TRUE(all_pairs_zero(p));
        EXPECT_EQ(48000, p.given_rate);
        EXPECT_EQ(48000, p.clamped_rate);
        EXPECT_EQ(bits(1.0f / 48000.0f), bits(p.inv_rate));
        tirovane fresh = started(48000);
        EXPECT_TRUE(same_outputs(tt::run(fresh, in), tt::run(p, in)));
    }
}

// ---------------------------------------------------------------------------
// Documented outputs, in this build.

class TirovaneGolden : public ::testing::TestWithParam<golden::Case> {};

TEST_P(TirovaneGolden, DocumentedOutputs) {
    const golden::Case &c = GetParam();
    tirovane p = started(44100);
    const std::vector<float> out = tt::run(p, tt::make_inputs(c.length, c.freq, c.reset));
    golden::expect_documented(c, out, phasor::native);
}

INSTANTIATE_TEST_SUITE_P(Cases, TirovaneGolden, ::testing::ValuesIn(golden::cases()),
                         [](const ::testing::TestParamInfo<golden::Case> &param) {
                             return param.param.name;
                         });

TEST(TirovaneOutput, Steady441RepeatsEvery100Samples) {
    tirovane p = started(44100);
    const std::vector<float> out =
        tt::run(p, tt::make_inputs(5000, constant(441), constant(0)), {64});
    for (int n = 100; n < 5000; n++)
        ASSERT_EQ(bits(out[n % 100]), bits(out[n])) << "sample " << n;
    EXPECT_EQ(0u, bits(out[0]));
}

// A NaN frequency taken in at a period start: the output of that sample
// is the phase before, lifted by its own (positive) sign term in both
// builds; the NaN's sign term, 1 only in the Windows build, is kept with
// the NaN phase it belongs to.
TEST(TirovaneOutput, NaNFrequencySignTermFollowsBuild) {
    tirovane p = started(44100);
    const Inputs lead = tt::make_inputs(45, constant(1000), constant(0));
    const std::vector<float> before = tt::run(p, lead);
    // Sample 44 wrapped, so sample 45 takes in the frequency.
    ASSERT_LT(p.phase[0], before[44]);
    const float shown = p.phase[0];

    const std::vector<float> out =
        tt::run(p, tt::make_inputs(10, constant(nan_value), constant(0)));
    EXPECT_TRUE(std::isnan(p.held_freq[0]));
    EXPECT_EQ(bits(shown), bits(out[0]));
    EXPECT_EQ(bits(0.0204081964f), bits(out[0]));
    EXPECT_EQ(flavour::nan_negative ? bits(1.0f) : 0u, bits(p.sign[1]));
    for (int n = 1; n < 10; n++)
        EXPECT_TRUE(std::isnan(out[n])) << "sample " << n << ": " << out[n];
}

// A NaN or infinite frequency taken in makes the ramp NaN only while it
// lasts: from the first sample with a finite frequency the count starts
// again from 0, so the ramp from the sample after is a fresh one, in any
// block sizes. The same from the reset input at -1.
TEST(TirovaneOutput, NonFiniteFrequencyRecovers) {
    struct Row {
        const char *what;
        float bad;
        int from, to;   // the bad value at [from, to)
        float after;    // the frequency from `to` on
        float reset_at; // the reset input over [to, to + 5), then 0
    };
    const float inf = tt::inf_value;
    const Row rows[] = {
        {"NaN, one sample", nan_value, 0, 1, 441.0f, 0.0f},
        {"-NaN, a block", -nan_value, 0, 64, 441.0f, 0.0f},
        {"inf, 65 samples", inf, 0, 65, 882.0f, 0.0f},
        {"-inf, 7 samples", -inf, 0, 7, -441.0f, 0.0f},
        {"NaN, then the reset at -1", nan_value, 0, 30, 441.0f, -1.0f},
        {"inf, then a NaN reset", inf, 0, 3, 1000.0f, nan_value},
        // 441 Hz takes in the frequency at 0, 100, 200, ...: NaN at 100
        // ends a period and is taken in.
        {"NaN at a period start", nan_value, 100, 140, 441.0f, 0.0f},
        {"-inf at a period start", -inf, 200, 201, 22050.0f, 0.0f},
    };
    const int length = 700;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const Inputs in = tt::make_inputs(
            length, [&](int n) { return n < r.from ? 441.0f : (n < r.to ? r.bad : r.after); },
            [&](int n) { return n >= r.to && n < r.to + 5 ? r.reset_at : 0.0f; });
        for (const std::vector<int> &blocks : {std::vector<int>{}, {1}, {7}, {64}}) {
            tirovane p = started(44100);
            const std::vector<float> out = tt::run(p, in, blocks);
            for (int n = r.from + 1; n <= r.to; n++)
                ASSERT_TRUE(std::isnan(out[n])) << "sample " << n;
            // A fresh ramp on what follows the bad stretch.
            tirovane fresh = started(44100);
            const Inputs tail = tt::make_inputs(
                length - r.to - 1, [&](int) { return r.after; },
                [&](int n) { return n + 1 < 5 ? r.reset_at : 0.0f; });
            const std::vector<float> want = tt::run(fresh, tail);
            const std::vector<float> got(out.begin() + r.to + 1, out.end());
            EXPECT_TRUE(same_outputs(want, got));
        }
    }
}

// The reset wins over a NaN or infinite frequency: while it holds, the
// count and the phase are +0 (output +0 from its second sample on), and
// the whole output is what the same inputs give with a finite frequency
// in place of every bad one the reset covers. Each row as one block and
// in odd splits.
TEST(TirovaneOutput, ResetWinsOverNonFiniteFrequency) {
    struct Row {
        const char *what;
        float bad;
        int bad_from, bad_to; // the bad frequency at [bad_from, bad_to), else 441 Hz
        float hold;
        int hold_from, hold_to; // the reset input `hold` at [hold_from, hold_to), else 0
    };
    const float inf = tt::inf_value;
    const Row rows[] = {
        {"inf throughout, the reset in the middle", inf, 0, 400, -1.0f, 10, 60},
        {"inf, gone before the reset lets go", inf, 0, 50, -1.0f, 10, 60},
        {"-inf under a NaN reset", -inf, 0, 50, nan_value, 10, 60},
        {"NaN under the reset from the start", nan_value, 0, 30, -1.0f, 0, 40},
        {"-NaN only inside the reset", -nan_value, 20, 30, -1.0f, 10, 60},
        {"inf taken in by a reset mid-ramp", inf, 135, 150, -1.0f, 130, 180},
        {"a reset inside a NaN stretch", inf, 0, 100, -1.0f, 50, 70},
        {"the reset lets go into inf", inf, 30, 90, -1.0f, 10, 60},
    };
    const int length = 400;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        auto bad = [&](int n) { return n >= r.bad_from && n < r.bad_to; };
        auto held = [&](int n) { return n >= r.hold_from && n < r.hold_to; };
        const Signal reset = [&](int n) { return held(n) ? r.hold : 0.0f; };
        const Inputs in = tt::make_inputs(
            length, [&](int n) { return bad(n) ? r.bad : 441.0f; }, reset);
        // Where the reset holds, a finite frequency instead.
        const Inputs finite = tt::make_inputs(
            length, [&](int n) { return bad(n) && !held(n) ? r.bad : 441.0f; }, reset);
        tirovane q = started(44100);
        const std::vector<float> want = tt::run(q, finite);
        for (const std::vector<int> &blocks :
             {std::vector<int>{}, {1}, {3, 61}, {7}, {64}, {13, 1, 50}}) {
            SCOPED_TRACE(::testing::Message() << "blocks of " << (blocks.empty() ? 0 : blocks[0]));
            tirovane p = started(44100);
            const std::vector<float> out = tt::run(p, in, blocks);
            for (int n = r.hold_from + 1; n <= r.hold_to; n++)
                ASSERT_EQ(0u, bits(out[n])) << "sample " << n << ": " << out[n];
            EXPECT_TRUE(same_outputs(want, out));
        }
    }
}

TEST(TirovaneOutput, InitRestartsAfterNaN) {
    tirovane p = started(44100);
    tt::run(p, tt::make_inputs(300, constant(nan_value), constant(0)));
    ASSERT_TRUE(std::isnan(p.elapsed[1]));
    p.init(44100);
    EXPECT_TRUE(all_pairs_zero(p));
    const Inputs steady = tt::make_inputs(300, constant(441), constant(0));
    tirovane fresh = started(44100);
    EXPECT_TRUE(same_outputs(tt::run(fresh, steady), tt::run(p, steady)));
}

// The sign term travels with the phase it lifts: the sample where a
// falling ramp ends (a positive frequency taken in, the reset going to
// -1) shows the last phase + 1, never a value below 0. Frequencies of
// both signs and resets in random stretches, in random blocks.
TEST(TirovaneOutput, OutputStaysWithinZeroAndOne) {
    std::mt19937 gen(2026);
    for (int trial = 0; trial < 200; trial++) {
        const int rate = trial % 3 == 0 ? 48000 : 44100;
        Inputs in;
        while (in.size() < 3000) {
            const float f = static_cast<float>(static_cast<int>(gen() % 8000) - 4000) / 3.0f;
            const float x = gen() % 5 == 0 ? -1.0f : 0.0f;
            const int len = 1 + static_cast<int>(gen() % 200);
            for (int i = 0; i < len; i++) {
                in.freq.push_back(f);
                in.reset.push_back(x);
            }
        }
        tirovane p = started(rate);
        const std::vector<float> out = tt::run(p, in, {1 + static_cast<int>(gen() % 100)});
        for (int n = 0; n < in.size(); n++) {
            ASSERT_GE(out[n], 0.0f) << "trial " << trial << " sample " << n;
            ASSERT_LT(out[n], 1.0f) << "trial " << trial << " sample " << n;
        }
    }
}

// At rates below 4 a finite frequency can give a period below the
// smallest normal float, which flush-to-zero makes 0: the phasor stays
// finite (the count wraps at every sample), while an infinite frequency
// still makes it NaN.
TEST(TirovaneOutput, FlushedPeriodStaysFinite) {
    // Results flushed, with operands or without (one setting on ARM).
    for (cpu::env_t modes : fpenv::distinct({fpenv::flush, fpenv::both})) {
        const fpenv::Modes set(modes, fpenv::both);
        ASSERT_EQ(cpu::env_get() & fpenv::both, modes) << "modes not set";
        for (int rate : {1, 3}) {
            for (float f : {1e38f, -1e38f, FLT_MAX, -FLT_MAX}) {
                SCOPED_TRACE(::testing::Message()
                             << "modes " << modes << " rate " << rate << " frequency " << f);
                tirovane p = started(rate);
                const std::vector<float> out =
                    tt::run(p, tt::make_inputs(64, constant(f), constant(0)), {1, 7, 64});
                for (float v : out) {
                    ASSERT_TRUE(std::isfinite(v));
                    ASSERT_GE(v, -1.0f);
                    ASSERT_LE(v, 1.0f);
                }
                EXPECT_TRUE(std::isfinite(p.elapsed[1]));
            }
            tirovane q = started(rate);
            const float inf = std::numeric_limits<float>::infinity();
            const std::vector<float> out =
                tt::run(q, tt::make_inputs(4, constant(inf), constant(0)));
            EXPECT_TRUE(std::isnan(out[3]));
        }
    }
}

// Only -1 and NaN stop the ramp; any other reset value is the same as 0.
TEST(TirovaneOutput, ResetValues) {
    struct Row {
        const char *name;
        float value;
        bool stops;
    };
    const Row rows[] = {
        {"0", 0.0f, false},
        {"-0", -0.0f, false},
        {"1", 1.0f, false},
        {"0.25", 0.25f, false},
        {"-2", -2.0f, false},
        {"just above -1", -0.99999994f, false},
        {"just below -1", -1.00000012f, false},
        {"smallest subnormal", 1e-45f, false},
        {"+inf", inf_value, false},
        {"-inf", -inf_value, false},
        {"-1", -1.0f, true},
        {"NaN", nan_value, true},
        {"-NaN", -nan_value, true},
        {"NaN with payload", tt::from_bits(0x7FC12345), true},
        {"signalling-pattern NaN", tt::from_bits(0xFF800001), true},
    };
    // A reset over samples 20-60 and 300-320, the frequency changing.
    const auto make = [](float value) {
        return tt::make_inputs(500, varied_freq, [value](int n) {
            return (n >= 20 && n <= 60) || (n >= 300 && n <= 320) ? value : 0.0f;
        });
    };
    tirovane p0 = started(44100), p1 = started(44100);
    const std::vector<float> running = tt::run(p0, make(0.0f));
    const std::vector<float> stopped = tt::run(p1, make(-1.0f));
    ASSERT_FALSE(same_outputs(running, stopped));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        tirovane p = started(44100);
        const std::vector<float> out = tt::run(p, make(r.value));
        EXPECT_TRUE(same_outputs(r.stops ? stopped : running, out));
        EXPECT_TRUE(same_state(r.stops ? p1 : p0, p));
    }
}

// ---------------------------------------------------------------------------
// When the frequency is taken in: only while the phase magnitude does not
// rise. Other input values in between must have no effect at all.

struct HoldCase {
    std::string name;
    int length;
    Signal freq;
    Signal reset;
    std::function<bool(int)> reads;
    // A frequency input that gives the same outputs (differing only where
    // it is not read), or none.
    Signal same_as;
};

void PrintTo(const HoldCase &c, std::ostream *os) { *os << c.name; }

std::vector<HoldCase> hold_cases() {
    std::vector<HoldCase> v;
    v.push_back({"Steady441", 400,
                 [](int n) { return n % 100 ? 1000.0f + 3.7f * float(n) : 441.0f; }, constant(0),
                 [](int n) { return n % 100 == 0; }, constant(441)});
    v.push_back({"Negative441", 400, [](int n) { return n % 100 ? -1000.0f - float(n) : -441.0f; },
                 constant(0), [](int n) { return n % 100 == 0; }, constant(-441)});
    // Drops of the 44.1-sample period: 45 + 441k + 44j, j < 10.
    v.push_back({"Fractional1000", 1000,
                 [](int n) {
                     const bool start = n == 0 || (n >= 45 && (n - 45) % 441 % 44 == 0 &&
                                                   (n - 45) % 441 / 44 < 10);
                     return start ? 1000.0f : 3000.0f + float(n);
                 },
                 constant(0),
                 [](int n) {
                     return n == 0 ||
                            (n >= 45 && (n - 45) % 441 % 44 == 0 && (n - 45) % 441 / 44 < 10);
                 },
                 constant(1000)});
    // Signed zeros tell a read from a hold while the ramp has not started.
    v.push_back({"ZeroThenRamp", 200,
                 [](int n) {
                     if (n < 10)
                         return n % 2 ? -0.0f : 0.0f;
                     return n == 10 || n == 110 ? 441.0f : 5000.0f + float(n);
                 },
                 constant(0), [](int n) { return n <= 10 || n == 110; },
                 [](int n) { return n < 10 ? 0.0f : 441.0f; }});
    // Sample 30 still holds (the phase rose into it); 31-40 read, the
    // ramp being stopped at 0; the ramp restarts at 40.
    v.push_back({"WhileStopped", 200,
                 [](int n) { return n == 0 || n == 40 || n == 140 ? 441.0f : 100.0f + float(n); },
                 [](int n) { return n >= 30 && n <= 39 ? -1.0f : 0.0f; },
                 [](int n) { return n == 0 || (n >= 31 && n <= 40) || n == 140; }, constant(441)});
    // Period 1 sample or less: the phase is 0 throughout.
    v.push_back({"FullRate", 40,
                 [](int n) {
                     const float f[] = {44100, 88200, -44100, 176400};
                     return f[n % 4];
                 },
                 constant(0), [](int) { return true; }, constant(44100)});
    // A NaN phase never compares as rising: read at sample 1, which
    // restarts the count at 0, and at sample 2, whose phase 0 rose from
    // nothing; then held while the new ramp rises.
    v.push_back({"NaNPhase", 40, [](int n) { return n == 0 ? nan_value : 441.0f + float(n); },
                 constant(0), [](int n) { return n <= 2; }, nullptr});
    return v;
}

class TirovaneHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(TirovaneHold, FrequencyTakenInOnlyWhenPhaseStopsRising) {
    const HoldCase &c = GetParam();
    tirovane p = started(44100);
    std::vector<float> out;
    float held = 0;
    for (int n = 0; n < c.length; n++) {
        SCOPED_TRACE(::testing::Message() << "sample " << n);
        float f = c.freq(n), x = c.reset(n), y = -7;
        float *ins[2] = {&f, &x};
        float *outs[1] = {&y};
        p.compute(1, ins, outs);
        out.push_back(y);
        const float want = c.reads(n) ? c.freq(n) : held;
        ASSERT_EQ(bits(want), bits(p.held_freq[0]));
        ASSERT_EQ(bits(want), bits(p.held_freq[1]));
        held = want;
    }
    if (c.same_as) {
        tirovane q = started(44100);
        EXPECT_TRUE(same_outputs(tt::run(q, tt::make_inputs(c.length, c.same_as, c.reset)), out));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TirovaneHold, ::testing::ValuesIn(hold_cases()),
                         [](const ::testing::TestParamInfo<HoldCase> &param) {
                             return param.param.name;
                         });

// ---------------------------------------------------------------------------
// Blocks and buffers.

TEST(TirovaneBlocks, NonPositiveCountTouchesNothing) {
    enum class Buffers { null_arrays, null_channels, sentinels };
    struct Row {
        int count;
        Buffers buffers;
    };
    const Row rows[] = {
        {0, Buffers::null_arrays},   {-1, Buffers::null_arrays},    {INT_MIN, Buffers::null_arrays},
        {0, Buffers::null_channels}, {-64, Buffers::null_channels}, {0, Buffers::sentinels},
        {-1, Buffers::sentinels},    {INT_MIN, Buffers::sentinels},
    };
    const Inputs in = varied(400);
    const Inputs head{{in.freq.begin(), in.freq.begin() + 137},
                      {in.reset.begin(), in.reset.begin() + 137}};
    const Inputs tail{{in.freq.begin() + 137, in.freq.end()},
                      {in.reset.begin() + 137, in.reset.end()}};
    tirovane whole = started(44100);
    const std::vector<float> want = tt::run(whole, in);

    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "count " << r.count << ", buffers " << static_cast<int>(r.buffers));
        tirovane p = started(44100);
        std::vector<float> got = tt::run(p, head);
        const tirovane before = p;

        const float sentinel = tt::from_bits(0x7FA5A5A5);
        std::vector<float> f(8, 123.0f), x(8, -1.0f), y(8, sentinel);
        float *ins[2] = {nullptr, nullptr};
        float *outs[1] = {nullptr};
        if (r.buffers == Buffers::null_arrays) {
            // (The float entry's: the double one has the same form.)
            p.compute(r.count, static_cast<float **>(nullptr), static_cast<float **>(nullptr));
        } else {
            if (r.buffers == Buffers::sentinels) {
                ins[0] = f.data();
                ins[1] = x.data();
                outs[0] = y.data();
            }
            p.compute(r.count, ins, outs);
        }
        EXPECT_TRUE(same_state(before, p));
        for (float v : y)
            EXPECT_EQ(0x7FA5A5A5u, bits(v));
        EXPECT_EQ(std::vector<float>(8, 123.0f), f);
        EXPECT_EQ(std::vector<float>(8, -1.0f), x);

        const std::vector<float> rest = tt::run(p, tail);
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_TRUE(same_outputs(want, got));
    }
}

TEST(TirovaneBlocks, BlockSizesDoNotMatter) {
    const Inputs in = varied(1000);
    tirovane one = started(44100);
    const std::vector<float> want = tt::run(one, in);
    // The inputs must exercise the ramp, not just sit at 0.
    int rising = 0;
    for (int n = 1; n < 1000; n++)
        rising += want[n] > want[n - 1];
    ASSERT_GT(rising, 500);

    const std::vector<int> splits[] = {{1, 63, 64, 7, 500, 365}, {1}, {999, 1}, {64}};
    for (const std::vector<int> &blocks : splits) {
        SCOPED_TRACE(::testing::Message() << "first block " << blocks[0]);
        tirovane p = started(44100);
        EXPECT_TRUE(same_outputs(want, tt::run(p, in, blocks)));
        EXPECT_TRUE(same_state(one, p));
    }
}

// The host may hand the same buffer in and out; every input sample is read
// before its output is written.
TEST(TirovaneBlocks, OutputMayShareAnInputBuffer) {
    const Inputs in = varied(1000);
    tirovane one = started(44100);
    const std::vector<float> want = tt::run(one, in);
    const std::vector<int> blocks = {1, 63, 64, 7, 500, 365};
    for (int shared = 0; shared < 2; shared++) {
        for (bool split : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "input " << shared << (split ? ", split" : ""));
            tirovane p = started(44100);
            std::vector<float> f = in.freq, x = in.reset;
            float *buf = shared == 0 ? f.data() : x.data();
            int done = 0;
            std::size_t b = 0;
            while (done < 1000) {
                const int count = split ? blocks[b++] : 1000;
                float *ins[2] = {f.data() + done, x.data() + done};
                float *outs[1] = {buf + done};
                p.compute(count, ins, outs);
                done += count;
            }
            EXPECT_TRUE(same_outputs(want, std::vector<float>(buf, buf + 1000)));
        }
    }
}

// ---------------------------------------------------------------------------
// The sample count is a float: at 2^24 adding 1 no longer changes it.

TEST(TirovaneLong, CountStopsAt2To24) {
    constexpr int stall = 16777216;
    constexpr int block = 65536;
    const bool on_linux = phasor::native == phasor::Order::linux_build;
    tirovane p = started(44100);
    // The processor follows this build's rule; the Linux order must give
    // the documented values in any build.
    phasor::Rule mine(44100);
    phasor::Rule lin(44100, phasor::Order::linux_build);

    std::vector<float> f(block), x(block, 0.0f), y(block), ly(block);
    // Runs n samples of one frequency; false on the first mismatch.
    auto feed = [&](int n, float freq) {
        std::fill(f.begin(), f.end(), freq);
        for (int done = 0; done < n; done += block) {
            const int count = std::min(block, n - done);
            float *ins[2] = {f.data(), x.data()};
            float *outs[1] = {y.data()};
            p.compute(count, ins, outs);
            for (int i = 0; i < count; i++) {
                ly[i] = lin.step(freq, 0);
                const float m = on_linux ? ly[i] : mine.step(freq, 0);
                if (bits(m) != bits(y[i])) {
                    ADD_FAILURE() << "sample " << done + i << ": rule " << m << ", got " << y[i];
                    return false;
                }
            }
        }
        return true;
    };

    ASSERT_TRUE(feed(stall, 0.002f));
    // Sample n counts n + 1, so 2^24 samples bring it to 2^24.
    EXPECT_EQ(bits(16777216.0f), bits(p.elapsed[0]));
    const float last_rising = y[block - 1];

    ASSERT_TRUE(feed(1000, 0.002f));
    EXPECT_EQ(bits(16777216.0f), bits(p.elapsed[0]));
    const float stuck = y[0];
    EXPECT_LT(last_rising, stuck);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(bits(stuck), bits(y[i])) << "sample " << stall + i;
        ASSERT_EQ(bits(0.76087147f), bits(ly[i])) << "sample " << stall + i;
    }
    if (on_linux) {
        EXPECT_EQ(bits(0.76087147f), bits(stuck));
    }

    // The phase no longer rises, so a new frequency is taken in at once;
    // 16777216 - 3 * 4410000 = 3547216.
    ASSERT_TRUE(feed(1, 0.01f));
    EXPECT_EQ(bits(0.01f), bits(p.held_freq[0]));
    EXPECT_EQ(bits(3547216.0f), bits(p.elapsed[0]));
    EXPECT_EQ(bits(stuck), bits(y[0]));

    ASSERT_TRUE(feed(100, 0.01f));
    EXPECT_EQ(bits(0.80435735f), bits(ly[0]));
    if (on_linux) {
        EXPECT_EQ(bits(0.80435735f), bits(y[0]));
    }
    EXPECT_EQ(bits(3547316.0f), bits(p.elapsed[0]));
    for (int i = 1; i < 100; i++)
        EXPECT_GT(y[i], y[i - 1]) << "sample " << i;
}

// ---------------------------------------------------------------------------
// The processor against the rule in this build's order, sample by sample.

TEST(TirovaneVsRule, DocumentedAndHoldCases) {
    std::vector<std::pair<std::string, Inputs>> all;
    for (const golden::Case &c : golden::cases())
        all.push_back({c.name, tt::make_inputs(c.length, c.freq, c.reset)});
    for (const HoldCase &c : hold_cases())
        all.push_back({c.name, tt::make_inputs(c.length, c.freq, c.reset)});
    all.push_back({"varied", varied(1000)});
    for (const auto &[name, in] : all) {
        SCOPED_TRACE(name);
        tirovane p = started(44100);
        phasor::Rule m(44100);
        for (int n = 0; n < in.size(); n++) {
            float f = in.freq[n], x = in.reset[n], y = -7;
            float *ins[2] = {&f, &x};
            float *outs[1] = {&y};
            p.compute(1, ins, outs);
            const float want = m.step(in.freq[n], in.reset[n]);
            ASSERT_TRUE(same_value(want, y)) << "sample " << n;
            ASSERT_TRUE(same_state(m, p)) << "sample " << n;
        }
    }
}

struct Random {
    std::mt19937 gen;
    explicit Random(unsigned seed) : gen(seed) {}
    int below(int k) { return static_cast<int>(gen() % static_cast<unsigned>(k)); }
    // Uniform in [0, 1) with 24 bits.
    float unit() { return static_cast<float>(gen() >> 8) * (1.0f / 16777216.0f); }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

float random_freq(Random &r, int rate) {
    const float fr = static_cast<float>(std::max(1, rate));
    const float sign = r.below(2) ? -1.0f : 1.0f;
    switch (r.below(12)) {
    case 0:
        return r.below(2) ? 0.0f : -0.0f;
    case 1:
        return sign * fr / static_cast<float>(1 + r.below(8));
    case 2:
        return sign * fr * static_cast<float>(1 + r.below(3));
    case 3:
        return sign * 1e-3f * r.unit();
    case 4:
        return r.below(20) ? r.between(-50, 50) : (r.below(2) ? nan_value : sign * inf_value);
    default:
        return r.between(-fr / 2, fr / 2);
    }
}

float random_reset(Random &r) {
    switch (r.below(10)) {
    case 0:
    case 1:
        return -1.0f;
    case 2:
        return nan_value;
    case 3:
        return r.between(-2, 2);
    default:
        return 0.0f;
    }
}

TEST(TirovaneVsRule, RandomInputs) {
    const int rates[] = {44100, 48000, 96000, 192000, 250000, 1, 2, 0, -5, 3, 8000, 11025};
    for (unsigned trial = 0; trial < 60; trial++) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        Random r(trial + 1);
        int rate = trial < 12 ? rates[trial] : r.below(200000);
        tirovane p = started(rate);
        phasor::Rule m(rate);
        float freq = random_freq(r, rate), reset = 0;
        for (int done = 0, blocks = 0; done < 4000; blocks++) {
            if (r.below(30) == 0) {
                rate = r.below(3) ? rates[r.below(12)] : r.below(200000);
                p.init(rate);
                m.start(rate);
            }
            const int count = r.below(10) ? 1 + r.below(256) : 0;
            std::vector<float> f(static_cast<std::size_t>(count) + 1), x(f.size()), y(f.size());
            for (int i = 0; i < count; i++) {
                if (r.below(40) == 0)
                    freq = random_freq(r, rate);
                if (r.below(25) == 0)
                    reset = random_reset(r);
                f[i] = freq;
                x[i] = reset;
            }
            float *ins[2] = {f.data(), x.data()};
            float *outs[1] = {y.data()};
            p.compute(count, ins, outs);
            for (int i = 0; i < count; i++) {
                const float want = m.step(f[i], x[i]);
                ASSERT_TRUE(same_value(want, y[i])) << "block " << blocks << ", sample " << done + i
                                                    << ", freq " << f[i] << ", reset " << x[i];
            }
            ASSERT_TRUE(same_state(m, p)) << "after block " << blocks;
            done += count;
        }
    }
}

} // namespace
