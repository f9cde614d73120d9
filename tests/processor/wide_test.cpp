// The processor's entry on double vectors (dsp_wide, Pd64's) against what
// it stands for: each input sample rounded to float exactly
// (convert::narrow_exact), the float entry, each output widened exactly
// (convert::widen_exact). Outputs are compared as 64-bit patterns, and the
// two processors' states after every block, on each path of the runs,
// under every floating-point mode the other tests use; doubles that are no
// float, and those whose rounding the flush modes would change, included.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block_check.h"
#include "golden.h"
#include "on_path.h"
#include "platform/exact.h"
#include "processor/rule.h"
#include "processor/runs_path.h"
#include "streams.h"
#include "support.h"
#include "tests/support/fpenv.h"
#include "wrap_cases.h"

namespace {

using fpenv::Modes;
using streams::Random;
using tt::bits;
using tt::from_bits;

std::uint64_t dbits(double v) { return __builtin_bit_cast(std::uint64_t, v); }
double from_dbits(std::uint64_t u) { return __builtin_bit_cast(double, u); }

std::string dhex(double v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(dbits(v)));
    return buf;
}

// Doubles whose rounding to float a flush mode changes, or that lie next
// to the values the runs compare with: double subnormals, the float
// subnormals' range and its ties, FLT_MIN and its neighbours, -1 and the
// doubles around it that round to -1.0f or not (ties among them).
const double specials[] = {
    0x1p-1074,                    // least double subnormal
    -0x1.8p-1050,                 // a double subnormal
    0x1p-149,                     // least float subnormal
    0x1p-150,                     // half of it: a tie, to 0 or up
    0x1.0000000000001p-150,       // just above the tie
    -0x1.8p-149,                  // a tie between two subnormals
    0x1.234567p-130,              // a float subnormal
    -0x1.2345678p-140,            // no float: rounds to a subnormal
    0x1.fffffcp-127,              // the largest float subnormal
    0x1.fffffep-127,              // between it and FLT_MIN: a tie
    0x1.ffffffp-127,              // rounds to FLT_MIN, tiny before rounding
    -0x1p-126,                    // -FLT_MIN
    0x1.0000001p-126,             // just above FLT_MIN
    -1.0,                         //
    -1.0 - 0x1p-40,               // rounds to -1.0f (nearest, up, zero)
    -1.0 + 0x1p-40,               // rounds to -1.0f (nearest, down)
    -1.0 - 0x1p-24,               // a tie: to -1.0f by nearest-even
    -1.0 + 0x1p-25,               // a tie: to -1.0f by nearest-even
    -1.0 - 0x1.0000000000001p-24, // just past the tie
    -0.0,                         //
    0.0,                          //
    1e300,                        // beyond FLT_MAX: inf or FLT_MAX
    -HUGE_VAL,                    //
    HUGE_VAL,                     //
    -3.4028235677973366e38,       // FLT_MAX's rounding boundary
};

// A double for a float input: the float itself mostly, else a double
// near it that is no float, one of the specials, NaN with payloads, or
// any pattern.
double widen_input(Random &r, float v) {
    switch (r.below(20)) {
    case 0:
    case 1:
        // Low bits below the float's.
        return from_dbits(dbits(static_cast<double>(v)) ^
                          (static_cast<std::uint64_t>(r.gen()) & 0x1FFFFFFFu));
    case 2:
        return specials[r.below(static_cast<int>(sizeof specials / sizeof specials[0]))];
    case 3:
        // Anywhere in the range the flushes act on, either sign.
        return (r.below(2) ? 1 : -1) *
               from_dbits((static_cast<std::uint64_t>(r.gen()) << 32 | r.gen()) %
                          convert::least_normal_dbits);
    case 4:
        return r.below(2) ? from_dbits(0x7FF0000000000001u + r.gen()) // signalling
                          : from_dbits(0xFFF8000000000000u | r.gen());
    case 5:
        return r.one_in(4) ? from_dbits(static_cast<std::uint64_t>(r.gen()) << 32 | r.gen()) : v;
    default:
        return v;
    }
}

// The reference's own conversions against the hardware's with no flush
// mode set, in the same rounding mode: what they are meant to give under
// any flushes. Only a double subnormal reads as zero where operands are
// flushed (as the block's arithmetic reads it). Every platform, so that
// the reference holds where no stage test runs (ARM).
TEST(WideReference, ExactConversionsAreTheUnflushedOnes) {
    Random r(99);
    std::vector<double> doubles(std::begin(specials), std::end(specials));
    for (int i = 0; i < 4000; i++)
        doubles.push_back(widen_input(r, r.any_bits()));
    std::vector<float> floats;
    for (int i = 0; i < 4000; i++)
        floats.push_back(i % 2 ? r.any_bits() : from_bits(r.gen() & 0x807FFFFFu));
    for (cpu::env_t rounding : fpenv::roundings) {
        std::vector<float> narrowed;
        std::vector<double> widened;
        {
            Modes plain(rounding);
            for (double v : doubles)
                narrowed.push_back(static_cast<float>(v));
            for (float v : floats)
                widened.push_back(v);
        }
        for (cpu::env_t flushes : fpenv::flush_settings()) {
            Modes modes(flushes | rounding);
            for (std::size_t i = 0; i < doubles.size(); i++) {
                const double v = doubles[i];
                // (By its pattern: a compare would read it as zero here.)
                const bool read_as_zero = (flushes & fpenv::flush_in) != 0 &&
                                          (dbits(v) & 0x7FF0000000000000u) == 0 &&
                                          (dbits(v) << 1) != 0;
                const float want = read_as_zero ? (std::signbit(v) ? -0.0f : 0.0f) : narrowed[i];
                const float got = convert::narrow_exact(v);
                ASSERT_EQ(bits(want), bits(got)) << dhex(v) << " modes " << (flushes | rounding);
            }
            for (std::size_t i = 0; i < floats.size(); i++)
                ASSERT_EQ(dbits(widened[i]), dbits(convert::widen_exact(floats[i])))
                    << std::hex << bits(floats[i]) << " modes " << (flushes | rounding);
        }
    }
}

// The next count samples of a stream, as doubles.
void next_block(Random &r, streams::Source &src, int count, std::vector<double> &f,
                std::vector<double> &x) {
    f.resize(static_cast<std::size_t>(count));
    x.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++) {
        float fv, xv;
        src.next(fv, xv);
        f[i] = widen_input(r, fv);
        x[i] = widen_input(r, xv);
    }
}

// The wide processor, by the entry of each block, and the reference, by
// its float entry on exactly rounded inputs.
struct Pair {
    tirovane p;
    tirovane ref;
    void init(int rate) {
        p.init(rate);
        ref.init(rate);
    }
};

enum class Entry { wide, float_entry };
enum class Share { none, freq, reset };

// One block through both, starting at any alignment, the output on its
// own buffer or on an input's; compares the outputs as patterns, the
// buffers around the block, and the states. Exact buffers have no room
// around them (a sanitizer then sees any read beyond the block).
bool same_block(Pair &pr, Random &r, const std::vector<double> &freq,
                const std::vector<double> &reset, Entry entry, Share share, std::string *why,
                bool exact = false) {
    const int count = static_cast<int>(freq.size());
    const int at = exact ? 0 : r.below(4);
    const std::size_t size = static_cast<std::size_t>(exact ? count : count + 8);
    const double sentinel = from_dbits(0x7FF4A5A5A5A5A5A5u);
    std::vector<double> f(size, 0.5), x(size, 0.5), y(size, sentinel);
    std::vector<float> rf(static_cast<std::size_t>(count)), rx(rf.size()), ry(rf.size());
    for (int i = 0; i < count; i++) {
        f[at + i] = freq[i];
        x[at + i] = reset[i];
        rf[i] = convert::narrow_exact(freq[i]);
        rx[i] = convert::narrow_exact(reset[i]);
    }
    {
        float *ins[2] = {rf.data(), rx.data()};
        float *outs[1] = {ry.data()};
        pr.ref.compute(count, ins, outs);
    }
    const std::vector<double> f0 = f, x0 = x;
    double *ins[2] = {f.data() + at, x.data() + at};
    double *outs[1] = {share == Share::freq    ? ins[0]
                       : share == Share::reset ? ins[1]
                                               : y.data() + at};
    if (entry == Entry::wide) {
        pr.p.wide()->compute(count, ins, outs);
    } else {
        // The float entry between wide blocks, as the layer takes it in
        // fading blocks: its own stages, rounded and widened exactly.
        std::vector<float> sf(rf), sx(rx), sy(ry.size());
        float *fins[2] = {sf.data(), sx.data()};
        float *fouts[1] = {sy.data()};
        pr.p.compute(count, fins, fouts);
        for (int i = 0; i < count; i++)
            outs[0][i] = convert::widen_exact(sy[i]);
    }
    for (int i = 0; i < count; i++) {
        const double want = convert::widen_exact(ry[i]);
        if (dbits(want) != dbits(outs[0][i])) {
            *why = "index " + std::to_string(i) + " of a block of " + std::to_string(count) +
                   ", rate " + std::to_string(pr.ref.given_rate) + ", freq " + dhex(freq[i]) +
                   ", reset " + dhex(reset[i]) + ": expected " + dhex(want) + ", got " +
                   dhex(outs[0][i]);
            return false;
        }
    }
    if (!exact && !block_check::untouched_around(y, sentinel, f, f0, x, x0, at, count, why))
        return false;
    return block_check::same_state_after(pr.ref, pr.p, count, why);
}

// Streams of the differential tests' kinds, their samples as doubles
// (widen_input), in blocks of random sizes, each by the wide entry or now
// and then the float one, the output often on an input's buffer; with
// modes, each block under one of them at random.
bool streams_alike(unsigned seed, long samples, long &total, std::string *why,
                   const std::vector<fpenv::Case> &modes = {}) {
    Random r(seed);
    int rate = streams::random_rate(r);
    Pair pr;
    pr.init(rate);
    streams::Source src(r, rate);
    std::vector<double> f, x;
    for (long done = 0; done < samples;) {
        if (r.one_in(300)) {
            rate = streams::random_rate(r);
            pr.init(rate);
            src = streams::Source(r, rate);
        }
        const int count = r.below(3) ? streams::random_count(r) : (r.below(2) ? 64 : 1024);
        next_block(r, src, count, f, x);
        const fpenv::Case *c = block_check::random_modes(r, modes);
        std::optional<Modes> block_modes;
        if (c)
            block_modes.emplace(c->bits);
        const Entry entry = r.one_in(5) ? Entry::float_entry : Entry::wide;
        const Share share = static_cast<Share>(r.below(4) % 3);
        if (!same_block(pr, r, f, x, entry, share, why, r.one_in(8))) {
            *why = "seed " + std::to_string(seed) + ", sample " + std::to_string(done) + "+, " +
                   (c ? c->name : "") + (c ? " modes, " : "") +
                   (entry == Entry::wide ? "wide" : "float") + " entry, " + *why;
            return false;
        }
        done += count;
        total += count;
    }
    return true;
}

using block_check::ModeCase;
using block_check::take_runs;

std::vector<ModeCase> mode_cases() { return block_check::mode_cases(4000000L, 600000L); }

TEST(Wide, TheProcessorOffersIt) {
    tirovane p;
    ASSERT_NE(p.wide(), nullptr);
    // And it computes on this processor's state (not a copy's).
    p.init(44100);
    std::vector<double> f(5, 4410.0), x(5, 0.0), y(5, -7.0);
    double *ins[2] = {f.data(), x.data()};
    double *outs[1] = {y.data()};
    p.wide()->compute(5, ins, outs);
    EXPECT_EQ(p.held_freq[1], 4410.0f);
    EXPECT_EQ(p.elapsed[1], 5.0f);
}

// Each processor's wide() computes on that processor: a copy's on the
// copy, and after an assignment still on the one assigned to.
TEST(Wide, EachOnItsOwnProcessor) {
    std::vector<double> f(5, 4410.0), x(5, 0.0), y(5, -7.0);
    double *ins[2] = {f.data(), x.data()};
    double *outs[1] = {y.data()};
    tirovane a;
    a.init(44100);
    dsp_wide *wa = a.wide();
    tirovane b = a;
    dsp_wide *wb = b.wide();
    ASSERT_NE(wa, wb);
    wb->compute(5, ins, outs);
    EXPECT_EQ(b.elapsed[1], 5.0f);
    EXPECT_EQ(a.elapsed[1], 0.0f);
    tirovane c;
    c.init(48000);
    a = c;
    wa->compute(5, ins, outs);
    EXPECT_EQ(a.elapsed[1], 5.0f);
    EXPECT_EQ(c.elapsed[1], 0.0f);
    EXPECT_EQ(a.wide(), wa);
}

// An empty block may come with no buffers at all: nothing is touched.
TEST(Wide, EmptyBlocksTouchNothing) {
    tirovane p;
    p.init(44100);
    p.held_freq[1] = 440.0f;
    const tirovane before = p;
    p.wide()->compute(0, nullptr, nullptr);
    p.wide()->compute(-3, nullptr, nullptr);
    EXPECT_TRUE(tt::same_state(before, p));
}

class WideModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WideModes, StreamsGiveTheFloatEntrysBits) {
    const ModeCase &c = GetParam();
    OnPath on(take_runs, c.path);
    Modes modes(c.bits);
    ASSERT_EQ(cpu::env_get() & fpenv::managed, c.bits) << "modes not set";
    long total = 0;
    for (unsigned seed = 1; total < c.samples; seed++) {
        std::string why;
        ASSERT_TRUE(streams_alike(seed * 6151u + c.bits, 100000, total, &why)) << why;
    }
    EXPECT_GE(total, c.samples);
}

// Any field values at all, as the differential tests set them: phases
// and sign terms whose sums are subnormal, which only the exact widening
// keeps where operands are read as zero.
TEST_P(WideModes, AnyStateGivesTheFloatEntrysBits) {
    const ModeCase &c = GetParam();
    OnPath on(take_runs, c.path);
    Modes modes(c.bits);
    ASSERT_EQ(cpu::env_get() & fpenv::managed, c.bits) << "modes not set";
    Random r(777u + c.bits);
    auto value = [&r](int rate) {
        switch (r.below(7)) {
        case 0:
            return r.any_bits();
        case 1:
            return from_bits(static_cast<std::uint32_t>(r.below(0x2C000000)));
        case 2:
            return -from_bits(static_cast<std::uint32_t>(r.below(0x01000000)));
        case 3:
            return r.below(2) ? 0.0f : -0.0f;
        default:
            return streams::random_freq(r, rate);
        }
    };
    std::vector<double> f, x;
    for (int trial = 0; trial < 6000; trial++) {
        const int rate = streams::random_rate(r);
        Pair pr;
        pr.init(rate);
        for (int i = 0; i < 2; i++) {
            pr.p.phase_mag[i] = value(rate);
            pr.p.held_freq[i] = value(rate);
            pr.p.elapsed[i] = value(rate);
            pr.p.phase[i] = value(rate);
            pr.p.sign[i] = r.below(3) ? static_cast<float>(r.below(2)) : value(rate);
        }
        // Often a sign term that nearly cancels the phase.
        if (r.below(2))
            pr.p.sign[1] =
                -pr.p.phase[1] + from_bits(static_cast<std::uint32_t>(r.below(0x00800000)));
        pr.ref = pr.p;
        streams::Source src(r, rate);
        const int count = 1 + r.below(100);
        next_block(r, src, count, f, x);
        std::string why;
        ASSERT_TRUE(same_block(pr, r, f, x, Entry::wide, static_cast<Share>(r.below(3)), &why))
            << "trial " << trial << ": " << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WideModes, ::testing::ValuesIn(mode_cases()),
                         [](const ::testing::TestParamInfo<ModeCase> &param) {
                             return param.param.name;
                         });

// One object through blocks under modes changed between them at random.
TEST(WideChanged, ModesChangedBetweenBlocks) {
    const std::vector<fpenv::Case> modes = fpenv::cases();
    for (paths::Path path : paths_here()) {
        OnPath on(take_runs, path);
        long total = 0;
        for (unsigned seed = 1; total < 600000L; seed++) {
            std::string why;
            ASSERT_TRUE(streams_alike(seed * 7001u, 100000, total, &why, modes))
                << paths::name(path) << ": " << why;
        }
    }
}

// The differential tests' new frequency after a wrap
// (DifferentialWraps.NewFrequencyRightAfterAWrap, wrap_cases.h) on
// the double entry, the new frequency a float or a double next to it, on
// each path, rounding to nearest and rounding down with both flushes.
// Against the rule itself: the float entry would share a fault of the
// runs.
TEST(WideWraps, NewFrequencyRightAfterAWrap) {
    const int rate = 44100;
    wraps::each_case(take_runs, rate, [](const wraps::WrapCase &c) {
        // A double that is no float, next to the new one, now and then.
        const double next = c.place % 2 ? std::nextafter(double{c.next}, 0.0) : double{c.next};
        std::vector<double> f(static_cast<std::size_t>(c.length), c.f0);
        std::fill(f.begin() + c.after, f.end(), next);
        tirovane p;
        p.init(rate);
        phasor::Rule m(rate);
        for (int at = 0; at < c.length;) {
            const int count = at == 0 ? c.first : c.block;
            std::vector<double> fb(f.begin() + at, f.begin() + at + count),
                xb(static_cast<std::size_t>(count), 0.0), y(fb.size());
            double *ins[2] = {fb.data(), xb.data()};
            double *outs[1] = {y.data()};
            p.wide()->compute(count, ins, outs);
            for (int i = 0; i < count; i++) {
                const double want =
                    convert::widen_exact(m.step(convert::narrow_exact(fb[i]), 0.0f));
                ASSERT_EQ(dhex(want), dhex(y[i])) << "block at " << at << ", index " << i;
            }
            at += count;
        }
    });
}

// Each special double at each place of blocks of several sizes, in the
// frequency or the reset input, over backgrounds that the runs take
// (steady frequencies with and without nocheck, a negative one, 0 Hz for
// the still run, a stop), in every setting of the flushes and every
// rounding mode, on each path; the output on its own buffer, on the
// frequency's and on the reset's.
TEST(WideSpecials, AtEveryPlaceOfABlock) {
    struct Background {
        double freq;
        double reset;
    };
    const Background backgrounds[] = {{441.0, 0.0}, {44100.0 / 9.5, 0.0}, {-2205.0, 0.0},
                                      {0.0, 0.0},   {-0.0, -1.0},         {440.0, -1.0}};
    std::vector<cpu::env_t> settings;
    for (cpu::env_t flushes : fpenv::flush_settings())
        for (cpu::env_t rounding : fpenv::roundings)
            settings.push_back(flushes | rounding);
    for (paths::Path path : paths_here())
        for (cpu::env_t mode : settings) {
            OnPath on(take_runs, path);
            Modes modes(mode);
            ASSERT_EQ(cpu::env_get() & fpenv::managed, mode) << "modes not set";
            Random r(mode + 11);
            for (const Background &b : backgrounds)
                for (int count : {1, 3, 7, 8, 13, 64, 130})
                    for (double special : specials)
                        for (int input = 0; input < 2; input++) {
                            const int place = r.below(count);
                            SCOPED_TRACE(::testing::Message()
                                         << paths::name(path) << " modes " << mode << ", freq "
                                         << b.freq << ", reset " << b.reset << ", block " << count
                                         << ", " << dhex(special) << " in input " << input << " at "
                                         << place);
                            Pair pr;
                            pr.init(44100);
                            std::vector<double> f(static_cast<std::size_t>(count), b.freq),
                                x(static_cast<std::size_t>(count), b.reset);
                            std::string why;
                            // A block to settle, then the one with the special
                            // value, then one more after it.
                            ASSERT_TRUE(same_block(pr, r, f, x, Entry::wide, Share::none, &why))
                                << why;
                            (input == 0 ? f : x)[static_cast<std::size_t>(place)] = special;
                            // A run of them too, now and then.
                            if (r.one_in(3))
                                for (double &v : input == 0 ? f : x)
                                    v = special;
                            const Share share = static_cast<Share>(r.below(3));
                            ASSERT_TRUE(same_block(pr, r, f, x, Entry::wide, share, &why)) << why;
                            std::fill(f.begin(), f.end(), b.freq);
                            std::fill(x.begin(), x.end(), b.reset);
                            ASSERT_TRUE(same_block(pr, r, f, x, Entry::wide, Share::none, &why))
                                << why;
                        }
        }
}

// The documented cases, their inputs as doubles, through the wide entry
// in blocks of 64 and of odd sizes: the float entry's bits, and so the
// documented ones.
TEST(WideGolden, DocumentedCasesGiveTheFloatEntrysBits) {
    for (paths::Path path : paths_here())
        for (const golden::Case &c : golden::cases()) {
            OnPath on(take_runs, path);
            SCOPED_TRACE(::testing::Message() << c.name << " " << paths::name(path));
            for (int block : {64, 37, 1}) {
                tirovane p;
                p.init(44100);
                std::vector<double> f, x, y(static_cast<std::size_t>(c.length));
                for (int n = 0; n < c.length; n++) {
                    f.push_back(c.freq(n));
                    x.push_back(c.reset(n));
                }
                for (int at = 0; at < c.length; at += block) {
                    const int count = std::min(block, c.length - at);
                    double *ins[2] = {f.data() + at, x.data() + at};
                    double *outs[1] = {y.data() + at};
                    p.wide()->compute(count, ins, outs);
                }
                std::vector<float> out;
                for (double v : y) {
                    // Every output is a float widened.
                    ASSERT_EQ(dbits(v), dbits(convert::widen_exact(convert::narrow_exact(v))))
                        << dhex(v);
                    out.push_back(convert::narrow_exact(v));
                }
                golden::expect_documented(c, out, phasor::native);
            }
        }
}

} // namespace
