// The processor's compute, with all its shortcuts, against the plain
// per-sample rule (processor/rule.h, the C library's fmodf on every sample):
// millions of random samples in random blocks, under the floating-point
// modes a host may leave set, must give the same bits in every output and
// every state field.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block_check.h"
#include "on_path.h"
#include "processor/rule.h"
#include "processor/runs_path.h"
#include "streams.h"
#include "support.h"
#include "tests/support/fpenv.h"
#include "wrap_cases.h"

namespace {

using tt::bits;
using tt::from_bits;
using tt::inf_value;
using tt::nan_value;

using fpenv::Modes;
using streams::Random;
using streams::random_count;
using streams::random_freq;
using streams::random_rate;
using streams::Source;

std::string hex(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(bits(v)));
    return buf;
}

// Runs one block through the processor and the rule and compares the
// outputs, the buffers around the block and the state. The output may
// share an input's buffer, and the block starts at any alignment. Exact
// buffers have no room around them, so that a sanitizer sees any read
// beyond the block (then nothing around is checked).
bool same_block(tirovane &p, phasor::Rule &m, Random &r, int count, const std::vector<float> &freq,
                const std::vector<float> &reset, std::string *why, bool exact = false) {
    const int at = exact ? 0 : r.below(4);
    const std::size_t size = static_cast<std::size_t>(exact ? count : count + 8);
    std::vector<float> f(size, 0.5f), x(size, 0.5f), y(size, from_bits(0x7FA5A5A5u));
    std::vector<float> want(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++) {
        f[at + i] = freq[i];
        x[at + i] = reset[i];
        want[i] = m.step(freq[i], reset[i]);
    }
    const std::vector<float> f0 = f, x0 = x;
    float *ins[2] = {f.data() + at, x.data() + at};
    float *outs[1] = {y.data() + at};
    const int share = r.below(6);
    if (share == 0)
        outs[0] = ins[0];
    else if (share == 1)
        outs[0] = ins[1];
    p.compute(count, ins, outs);
    for (int i = 0; i < count; i++) {
        const auto same = tt::same_value(want[i], outs[0][i]);
        if (!same) {
            *why = "index " + std::to_string(i) + " of a block of " + std::to_string(count) +
                   ", rate " + std::to_string(m.given_rate) + ", freq " + std::to_string(freq[i]) +
                   " " + hex(freq[i]) + ", reset " + std::to_string(reset[i]) + ": " +
                   same.message();
            return false;
        }
    }
    if (!exact &&
        !block_check::untouched_around(y, from_bits(0x7FA5A5A5u), f, f0, x, x0, at, count, why))
        return false;
    return block_check::same_state_after(m, p, count, why);
}

// Streams from fresh states, restarted now and then at another rate. A
// NaN count is left to the stream, whose next finite period restarts it.
// With modes, each block runs under one of them at random, so that what
// the processor keeps from block to block meets another mode.
bool streams(unsigned seed, long samples, long &total, std::string *why,
             const std::vector<fpenv::Case> &modes = {}) {
    Random r(seed);
    int rate = random_rate(r);
    tirovane p;
    p.init(rate);
    phasor::Rule m(rate);
    Source src(r, rate);
    std::vector<float> f, x;
    for (long done = 0; done < samples;) {
        if (r.one_in(300)) {
            rate = random_rate(r);
            p.init(rate);
            m.start(rate);
            src = Source(r, rate);
        }
        const int count = random_count(r);
        f.resize(static_cast<std::size_t>(count));
        x.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; i++)
            src.next(f[i], x[i]);
        const fpenv::Case *c = block_check::random_modes(r, modes);
        std::optional<Modes> block_modes;
        if (c)
            block_modes.emplace(c->bits);
        if (!same_block(p, m, r, count, f, x, why, r.one_in(8))) {
            *why = "sample " + std::to_string(done) + "+, " + (c ? c->name : "") +
                   (c ? " modes, " : "") + *why;
            return false;
        }
        done += count;
        total += count;
    }
    return true;
}

using block_check::ModeCase;
using block_check::path_name;
using block_check::take_runs;

// Every mode case on every path: those hosts run in with 10 million
// samples each, the others with half a million.
std::vector<ModeCase> mode_cases() { return block_check::mode_cases(10000000L, 500000L); }

// Says where a path could not be tested: every test here runs on each
// path that mode_cases() and paths_here() list. The load takes the best.
TEST(DifferentialPaths, EachIsTested) {
    ASSERT_TRUE(paths::runs(paths::Path::plain));
    EXPECT_EQ(phasor::runs_in_use.path(), paths::best());
    if (!paths::built(paths::Path::vex))
        GTEST_SKIP() << "this build has no vex path (AVX2 runs are built for x86-64 only)";
    if (!paths::runs(paths::Path::vex))
        GTEST_SKIP() << "the vex path (AVX2) could not be tested: this processor lacks AVX2";
    EXPECT_EQ(paths::best(), paths::Path::vex);
    {
        OnPath on(take_runs, paths::Path::vex);
        EXPECT_EQ(paths::Path::vex, phasor::runs_in_use.path());
    }
    OnPath on(take_runs, paths::Path::plain);
    EXPECT_EQ(paths::Path::plain, phasor::runs_in_use.path());
}

#if defined(__x86_64__) && !defined(__APPLE__)
// The processor asked directly gives the compiler runtime's answer (which
// a macOS link lacks), with and without AVX2 (qemu-x86_64 -cpu Nehalem).
TEST(DifferentialPaths, TheProcessorTellsAVX2AsTheCompilerDoes) {
    __builtin_cpu_init();
    EXPECT_EQ(cpu::avx2_supported(), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(paths::runs(paths::Path::vex), cpu::avx2_supported());
}
#endif

class Differential : public ::testing::TestWithParam<ModeCase> {};

// Default modes and the layer's (results and operands flushed) carry
// most samples; the others show that nothing relies on a mode.
TEST_P(Differential, StreamsGiveTheRulesBits) {
    const ModeCase &c = GetParam();
    OnPath on(take_runs, c.path);
    Modes modes(c.bits);
    ASSERT_EQ(cpu::env_get() & fpenv::managed, c.bits) << "modes not set";
    const auto start = std::chrono::steady_clock::now();
    long total = 0;
    for (unsigned seed = 1; total < c.samples; seed++) {
        std::string why;
        ASSERT_TRUE(streams(seed * 7919u + c.bits, 250000, total, &why))
            << "seed " << seed << ": " << why;
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(total, c.samples);
    std::printf("[          ] %ld samples in %.2f s\n", total, secs);
}

// A frequency that moves at every sample or every few, as vibrato and FM
// give it, around one of either sign whose periods a run takes (8 samples
// to 2^20), so that most periods begin at another frequency inside a run,
// where its constants may or may not have nocheck; now and then a stop.
// Blocks of 64 and 1024 as the hosts give them, and others.
TEST_P(Differential, MovingFrequencyGivesTheRulesBits) {
    const ModeCase &c = GetParam();
    OnPath on(take_runs, c.path);
    Modes modes(c.bits);
    ASSERT_EQ(cpu::env_get() & fpenv::managed, c.bits) << "modes not set";
    long total = 0;
    for (unsigned seed = 1; total < c.samples / 4; seed++) {
        Random r(seed * 104723u + c.bits);
        const int rate = r.below(2) ? (r.below(2) ? 44100 : 48000) : random_rate(r);
        tirovane p;
        p.init(rate);
        phasor::Rule m(rate);
        const float period = std::exp2(r.between(3.0f, 20.0f));
        const float centre =
            (r.below(2) ? 1.0f : -1.0f) * static_cast<float>(m.clamped_rate) / period;
        const float depth = r.between(0.0f, 0.3f);
        const int every = r.below(2) ? 1 : 1 + r.below(40);
        const int stops = r.below(3);
        double at = r.between(0.0f, 6.0f);
        const double speed = r.between(0.0001f, 0.2f);
        float freq = centre;
        std::vector<float> f, x;
        for (int block = 0; block < 40; block++) {
            const int count = r.below(3) ? (r.below(2) ? 64 : 1024) : random_count(r);
            f.resize(static_cast<std::size_t>(count));
            x.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; i++) {
                if (r.below(every) == 0)
                    freq = static_cast<float>(centre * (1.0 + depth * std::sin(at)));
                at += speed;
                f[i] = freq;
                x[i] = stops != 0 && r.one_in(stops == 1 ? 300 : 20) ? -1.0f : 0.0f;
            }
            std::string why;
            ASSERT_TRUE(same_block(p, m, r, count, f, x, &why, r.one_in(8)))
                << "seed " << seed << ", block " << block << ", centre " << centre << ": " << why;
            total += count;
        }
    }
    EXPECT_GE(total, c.samples / 4);
}

// Any field values at all, reachable or not: negative, signed-zero and
// NaN counts, phases that no count gives, frequencies of every kind.
TEST_P(Differential, AnyStateGivesTheRulesBits) {
    const ModeCase &c = GetParam();
    OnPath on(take_runs, c.path);
    Modes modes(c.bits);
    ASSERT_EQ(cpu::env_get() & fpenv::managed, c.bits) << "modes not set";
    Random r(12345u + c.bits);
    std::vector<float> f, x;
    auto value = [&r](int rate) {
        switch (r.below(7)) {
        case 0:
            return r.any_bits();
        case 6:
            // Magnitudes down to the subnormals.
            return from_bits(static_cast<std::uint32_t>(r.below(0x2C000000)));
        case 1:
            return static_cast<float>(r.below(2000)) * (r.below(2) ? 1.0f : 0.25f);
        case 2:
            return r.between(-2.0f, 2.0f);
        case 3:
            return r.below(2) ? 0.0f : -0.0f;
        default:
            return random_freq(r, rate);
        }
    };
    for (int trial = 0; trial < 40000; trial++) {
        const int rate = random_rate(r);
        tirovane p;
        p.init(rate);
        phasor::Rule m(rate);
        // [0] too: the processor must not read it.
        for (int i = 0; i < 2; i++) {
            p.phase_mag[i] = value(rate);
            p.held_freq[i] = value(rate);
            p.elapsed[i] = value(rate);
            p.phase[i] = value(rate);
            // The sign terms the arithmetic gives, mostly.
            p.sign[i] = r.below(4) ? static_cast<float>(r.below(2)) : value(rate);
        }
        // Often a consistent pair: a count and the phase it gives (while
        // running) at the held frequency, in this build's order.
        if (r.below(2)) {
            const float el = p.elapsed[1], hf = p.held_freq[1];
            const float ph = phasor::native == phasor::Order::linux_build
                                 ? ((1.0f * p.inv_rate) * hf) * el
                                 : ((el * p.inv_rate) * hf) * 1.0f;
            p.phase[1] = ph;
            if (r.below(2))
                p.phase_mag[1] = 0.0f;
        }
        m.state = tt::state_before(p);
        Source src(r, rate);
        const int count = 1 + r.below(100);
        f.resize(static_cast<std::size_t>(count));
        x.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; i++)
            src.next(f[i], x[i]);
        std::string why;
        ASSERT_TRUE(same_block(p, m, r, count, f, x, &why)) << "trial " << trial << ": " << why;
    }
}

// One object through blocks under modes changed between them at random,
// as a host may: nothing made under one mode may serve under another.
TEST(DifferentialModes, ChangedBetweenBlocks) {
    const std::vector<fpenv::Case> modes = fpenv::cases();
    for (paths::Path path : paths_here()) {
        OnPath on(take_runs, path);
        long total = 0;
        for (unsigned seed = 1; total < 3000000L; seed++) {
            std::string why;
            ASSERT_TRUE(streams(seed * 104729u, 250000, total, &why, modes))
                << path_name(path) << " seed " << seed << ": " << why;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Differential, ::testing::ValuesIn(mode_cases()),
                         [](const ::testing::TestParamInfo<ModeCase> &param) {
                             return param.param.name;
                         });

// A tiny count with its phase, the first sample stopped: the phase
// before is shown as it is, or as 0 where flushed operands read a
// subnormal phase as 0 (phase + 0 is then +0). Every setting of the
// flushes.
TEST(DifferentialTiny, SubnormalPhaseBeforeAStop) {
    for (paths::Path path : paths_here())
        for (cpu::env_t flushes : fpenv::flush_settings()) {
            OnPath on(take_runs, path);
            Modes modes(flushes);
            ASSERT_EQ(cpu::env_get() & fpenv::managed, flushes) << "modes not set";
            Random r(flushes + 5);
            for (std::uint32_t eb = 0x00800000u; eb < 0x34000000u; eb += 0x00080000u + r.below(999))
                for (const float hf : {441.0f, 0.3f, 0x1.8p-30f}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "count " << hex(from_bits(eb)) << ", freq " << hf << ", modes "
                                 << flushes << " " << path_name(path));
                    tirovane p;
                    p.init(44100);
                    phasor::Rule m(44100);
                    const float el = from_bits(eb);
                    const float ph = phasor::native == phasor::Order::linux_build
                                         ? ((1.0f * p.inv_rate) * hf) * el
                                         : ((el * p.inv_rate) * hf) * 1.0f;
                    for (int i = 0; i < 2; i++) {
                        p.phase_mag[i] = 0.0f;
                        p.held_freq[i] = hf;
                        p.elapsed[i] = el;
                        p.phase[i] = ph;
                    }
                    m.state = tt::state_before(p);
                    std::vector<float> f(12, hf), x(12, 0.0f);
                    x[0] = -1.0f;
                    std::string why;
                    ASSERT_TRUE(same_block(p, m, r, 12, f, x, &why)) << why;
                }
        }
}

// Counts far up: periods at the run's limit of 2^20 samples and beyond,
// and the count's stall at 2^24, reached through long steady blocks.
TEST(DifferentialLong, CountsNearTheirLimits) {
    struct Row {
        int rate;
        float freq;
    };
    const Row rows[] = {
        {1, 0x1p-20f},               // period 2^20 exactly
        {1, 0x1.000002p-20f},        // just below 2^20
        {1, 0x1.fffffep-21f},        // just above 2^20
        {1, 0x1p-21f},               // 2^21
        {44100, 44100.0f / 1048575}, // about 2^20 - 1
        {44100, 0.001f},             // beyond 2^24: the count stalls
    };
    for (paths::Path path : paths_here())
        for (cpu::env_t flushes : {0u, fpenv::both}) {
            OnPath on(take_runs, path);
            Modes modes(flushes);
            ASSERT_EQ(cpu::env_get() & fpenv::managed, flushes) << "modes not set";
            for (const Row &row : rows) {
                SCOPED_TRACE(::testing::Message()
                             << "rate " << row.rate << ", freq " << row.freq << ", modes "
                             << flushes << " " << path_name(path));
                Random r(static_cast<unsigned>(row.rate) + flushes);
                tirovane p;
                p.init(row.rate);
                phasor::Rule m(row.rate);
                const long length = row.freq == 0.001f ? 17000000L : 2200000L;
                const int block = 4096;
                std::vector<float> f(block, row.freq), x(block, 0.0f);
                for (long done = 0; done < length; done += block) {
                    std::string why;
                    ASSERT_TRUE(same_block(p, m, r, block, f, x, &why))
                        << "sample " << done << ": " << why;
                }
            }
        }
}

// A new frequency at the sample after a wrap, that sample placed at each
// lane of a step of eight and at each of the last eight samples of blocks
// of 64 and 1024 (tests/processor/wrap_cases.h): the first of a block (the wrap
// was the last sample of the block before), the last ones, where the
// block ends inside the step of the wrap, and the first of a step whose
// wrap was the last lane of the step before. New frequencies a run takes with and without
// nocheck, and one it does not take.
TEST(DifferentialWraps, NewFrequencyRightAfterAWrap) {
    const int rate = 44100;
    wraps::each_case(take_runs, rate, [](const wraps::WrapCase &c) {
        std::vector<float> f(static_cast<std::size_t>(c.length), c.f0);
        std::fill(f.begin() + c.after, f.end(), c.next);
        const std::vector<float> x(static_cast<std::size_t>(c.length), 0.0f);
        tirovane p;
        p.init(rate);
        phasor::Rule m(rate);
        Random r(static_cast<unsigned>(c.place));
        for (int at = 0; at < c.length;) {
            const int count = at == 0 ? c.first : c.block;
            const std::vector<float> fb(f.begin() + at, f.begin() + at + count),
                xb(x.begin() + at, x.begin() + at + count);
            std::string why;
            ASSERT_TRUE(same_block(p, m, r, count, fb, xb, &why, true))
                << "block at " << at << ": " << why;
            at += count;
        }
    });
}

} // namespace
