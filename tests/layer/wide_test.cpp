// Pd64's float stages: every input sample rounded to float as a plain
// conversion rounds it in the block's rounding mode, float subnormals
// kept although the block flushes, and every output float widened
// exactly; at every place of blocks of many lengths (around multiples of
// the sixteen samples converted at a time), next to other values; on
// each path of the conversions (SSE2's, AVX2's) that the machine runs.
#include <gtest/gtest.h>

#include "tests/layer/plugins.h"

#if PD_FLOATSIZE == 64
#include <cstdint>
#include <string>

#include "util/floatbits.h"

namespace {

using floatbits::bits;

// The reference, on bit patterns alone: the float nearest a double in the
// direction of the rounding mode (0 nearest, 1 down, 2 up, 3 toward zero,
// fpenv::roundings' order), as IEEE rounds without flushing. Only what
// the block's operands flush differs: a double subnormal read as zero
// under denormals-are-zero. A NaN comes quiet with the payload's top.
std::uint32_t rounded(std::uint64_t d, int mode, bool flush_in) {
    const bool negative = (d >> 63) != 0;
    const std::uint32_t sign = negative ? 0x80000000u : 0u;
    const int e = static_cast<int>((d >> 52) & 0x7ff);
    const std::uint64_t m = d & 0xfffffffffffffull;
    if (e == 0x7ff)
        return sign | 0x7f800000u | (m ? 0x400000u | static_cast<std::uint32_t>(m >> 29) : 0u);
    if (e == 0 && (m == 0 || flush_in))
        return sign;
    // |d| = sig * 2^pow; the float's step there is 2^q.
    const std::uint64_t sig = e ? m | 1ull << 52 : m;
    const int pow = (e ? e : 1) - 1075;
    const int top = e - 1023; // the binade of a normal double
    const bool away = (mode == 2 && !negative) || (mode == 1 && negative);
    if (e && top > 127) // beyond the largest float
        return sign | (mode == 0 || away ? 0x7f800000u : 0x7f7fffffu);
    const int q = top - 23 > -149 ? top - 23 : -149;
    const int shift = q - pow; // at least 29
    std::uint64_t kept = 0;
    bool up = false;
    if (shift >= 64) {
        // Far below half a step: nearest rounds to zero.
        up = away;
    } else {
        kept = sig >> shift;
        const std::uint64_t rest = sig & ((1ull << shift) - 1), half = 1ull << (shift - 1);
        up = mode == 0 ? rest > half || (rest == half && (kept & 1)) : away && rest != 0;
    }
    kept += up ? 1 : 0;
    // kept steps of 2^q: for q = -149 the pattern itself; above, the
    // exponent field of q + 23 plus the fraction, where a carry to 2^24
    // moves into the exponent (and past the largest float, to infinity).
    return sign | ((static_cast<std::uint32_t>(q + 149) << 23) + static_cast<std::uint32_t>(kept));
}

// Samples of every kind the conversions treat apart, most of them where
// the path of exact steps begins or ends.
const std::uint64_t samples[] = {
    0x3ff0000000000000, // 1
    0xc07b900000000000, // -441
    0x3fb999999999999a, // 0.1: each direction its own float
    0xbfb999999999999a,
    0x3ff0000010000000, // 1 + 2^-24: a tie, to the even 1
    0x3ff0000030000000, // 1 + 3 * 2^-24: a tie, to the even above
    0x0000000000000000, // +0
    0x8000000000000000, // -0
    0x3810000000000000, // FLT_MIN
    0xb810000000000000,
    0x3810000000000001, // just above FLT_MIN: the high word is FLT_MIN's
    0x380fffffffffffff, // just below: FLT_MIN or the largest subnormal
    0xb80fffffffffffff,
    0x380fffffe0000000, // FLT_MIN less half a subnormal step: a tie
    0x380fffffc0000000, // the largest float subnormal
    0x36a0000000000000, // 2^-149, the least
    0xb6a0000000000000,
    0x36b8000000000000, // 3 * 2^-149
    0x3690000000000000, // 2^-150: a tie, to 0
    0x36a8000000000000, // 1.5 * 2^-149: a tie, to 2
    0xb6b4000000000000, // -2.5 * 2^-149: a tie, to -2
    0x3733000000000000, // 1.1875 * 2^-140: between subnormals
    0xb7dfffff00000000, // near -2^-129
    0x35f0000000000000, // 2^-160, below half the least
    0xb370000000000000, // -2^-200
    0x0010000000000000, // DBL_MIN: normal, far below
    0x8010000000000000,
    0x0000000000000001, // double subnormals, with either word zero
    0x8000000000000001, 0x000fffffffffffff, 0x0000000100000000, 0x8000000080000000,
    0x47efffffe0000000, // FLT_MAX
    0xc7efffffe0000000,
    0x47effffff0000000, // FLT_MAX + half a step: a tie, to infinity
    0x47efffffe8000000, // FLT_MAX + a quarter step
    0xc7efffffefffffff,
    0x47f0000000000000, // 2^128
    0xfe37e43c8800759c, // -1e300
    0x7fefffffffffffff, // DBL_MAX
    0x7ff0000000000000, // +inf
    0xfff0000000000000,
    0x7ff8000000000000, // NaNs: quiet, with a payload, signalling,
    0x7ff80000deadbeef, // negative
    0x7ff0000020000000, 0xfff8000000000001,
};
constexpr int count = sizeof samples / sizeof samples[0];
static_assert(count % 3 != 0, "the second input's order holds every sample");

// The samples in another order for the second input, so that each meets
// other neighbours there.
std::uint64_t second(int j, int shift) { return samples[(3 * j + shift) % count]; }
std::uint64_t first(int j, int shift) { return samples[(j + shift) % count]; }

class Pd64Stages : public ::testing::TestWithParam<int> {};

TEST_P(Pd64Stages, RoundAndWidenAsPlainConversionsInEveryMode) {
    load_all();
    const std::string missing = wide_path_missing(vtest_plugin(), GetParam());
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const OnWidePath on(vtest_plugin(), GetParam());
    for (int n : {1, 3, 15, 16, 17, 31, 33, 47, 64, 67}) {
        Rig r("vtest~", {}, n, 44100);
        // Bypassed: each output is its input's stage, widened.
        r.x->sw.active = 0;
        for (int mode = 0; mode < 4; mode++) {
            for (cpu::env_t before : fpenv::flush_settings()) {
                SCOPED_TRACE("n " + std::to_string(n) + ", rounding " + std::to_string(mode) +
                             ", flushes before " + std::to_string(before));
                // Every sample at every place of the block.
                for (int shift = 0; shift < count; shift++) {
                    for (int j = 0; j < n; j++) {
                        r.in(0)[j] = from_dbits(first(j, shift));
                        r.in(1)[j] = from_dbits(second(j, shift));
                    }
                    bool flush_in;
                    {
                        const fpenv::Modes modes(fpenv::roundings[mode] | before);
                        host::tick();
                        // The modes the block ran in, which it leaves set.
                        flush_in = (cpu::env_get() & fpenv::flush_in) != 0;
                        ASSERT_NE(cpu::env_get() & fpenv::flush, 0u);
                    }
                    for (int i = 0; i < 2; i++) {
                        const float *stage = layer_floats(r.x, r.sig, i);
                        for (int j = 0; j < n; j++) {
                            const std::uint64_t v = i ? second(j, shift) : first(j, shift);
                            const std::uint32_t want = rounded(v, mode, flush_in);
                            ASSERT_EQ(bits(stage[j]), want)
                                << "input " << i << " j " << j << " of 0x" << std::hex << v;
                            ASSERT_EQ(dbits(r.out(i)[j]),
                                      dbits(as_sample(floatbits::from_bits(want))))
                                << "output " << i << " j " << j << " of 0x" << std::hex << want;
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Pd64Stages, ::testing::Range(0, wide_paths),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(wide_path_name(i.param));
                         });

// The load takes AVX2's conversions where the processor runs them.
TEST(Pd64StagePaths, TheLoadTakesTheAVX2PathWhereItRuns) {
    load_all();
    for (const Plugin *p : {&tirovane_plugin(), &vtest_plugin()}) {
        SCOPED_TRACE(p->file);
        EXPECT_EQ(wide_path_at_load(*p), wide_path_missing(*p, 1).empty() ? 1 : 0);
    }
}

// The reference itself, on values whose float is known.
TEST(Pd64StageReference, RoundsAsDocumented) {
    struct Known {
        std::uint64_t d;
        std::uint32_t nearest, down, up, zero;
    };
    const Known known[] = {
        {0x3ff0000000000000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000},
        {0x3fb999999999999a, 0x3dcccccd, 0x3dcccccc, 0x3dcccccd, 0x3dcccccc},
        {0xbfb999999999999a, 0xbdcccccd, 0xbdcccccd, 0xbdcccccc, 0xbdcccccc},
        {0x380fffffffffffff, 0x00800000, 0x007fffff, 0x00800000, 0x007fffff},
        {0x3690000000000000, 0x00000000, 0x00000000, 0x00000001, 0x00000000},
        {0xb6b4000000000000, 0x80000002, 0x80000003, 0x80000002, 0x80000002},
        {0x0000000000000001, 0x00000000, 0x00000000, 0x00000001, 0x00000000},
        {0x47effffff0000000, 0x7f800000, 0x7f7fffff, 0x7f800000, 0x7f7fffff},
        {0xfe37e43c8800759c, 0xff800000, 0xff800000, 0xff7fffff, 0xff7fffff},
        {0x7ff0000020000000, 0x7fc00001, 0x7fc00001, 0x7fc00001, 0x7fc00001},
    };
    for (const Known &k : known) {
        const std::uint32_t want[] = {k.nearest, k.down, k.up, k.zero};
        for (int mode = 0; mode < 4; mode++)
            EXPECT_EQ(rounded(k.d, mode, false), want[mode])
                << "rounding " << mode << " of 0x" << std::hex << k.d;
    }
    EXPECT_EQ(rounded(0x8000000000000001, 1, true), 0x80000000u) << "read as -0";
}

} // namespace
#endif
