// Pd64's route without stages in chains of Pd 0.56: several channels,
// each on its own processor, and inputs handed as numbers, whose double
// vectors hold the number rounded to float and widened back. Every
// layout Pd hands gives the bits of an object without the route, block
// after block, across switches and changing numbers (NaN, -0,
// subnormals); the route is left where a channel's output lies on a
// vector that another channel reads.
#include <gtest/gtest.h>

#include "tests/layer/plugins.h"

#if PD_FLOATSIZE == 64
#include <cstdint>
#include <string>
#include <vector>

#include "tests/layer/route.h"
#include "util/floatbits.h"

namespace {

using route::Calls;

// Before any plug-in loads: the version is read at setup.
const bool pd056 = (host::set_version(0, 56, 5), true);

const int n = 64;

struct Pair {
    t_object *ob[2]; // with the route, without
    host::Signals *sig[2];
    Pair(const std::vector<int> &chans, const std::vector<int> &share) {
        for (int k = 0; k < 2; k++) {
            // (The chain makes the channels after the first.)
            route::offer_wide(k == 0);
            ob[k] = host::create("vtest~");
            sig[k] = host::dsp_object_shared(ob[k], n, 44100, chans, share);
            route::offer_wide(false);
        }
    }
    ~Pair() {
        for (t_object *o : ob)
            host::destroy(o);
    }
};

TEST(Pd64RouteChains, ChannelsAndNumbersGiveTheStagedBits) {
    vtest_plugin();
    const int num = host::number;
    const struct {
        const char *name;
        std::vector<int> chans, share;
        bool routed;
    } cases[] = {
        {"three channels apart", {3, 2}, {-1, -1}, true},
        {"three channels in place", {3, 3}, {0, 1}, true},
        {"three channels crossed", {3, 3}, {1, 0}, true},
        {"a narrower input beside", {1, 3}, {1, -1}, true},
        {"one output in place, one apart", {3, 1}, {0, 1}, true},
        // Four channels on a vector of three: channel 3 reads channel 0's.
        {"an output on a narrower input's vector", {3, 4}, {0, -1}, false},
        {"an output on a narrower input's vector, the other input", {4, 3}, {1, -1}, false},
        {"two numbers", {num, num}, {-1, -1}, true},
        {"a vector and a number", {1, num}, {0, -1}, true},
        {"three channels and a number, in place", {3, num}, {0, -1}, true},
        {"a number and three channels, crossed", {num, 3}, {1, 0}, true},
        {"a number beside an output on a narrower input", {4, num}, {-1, -1}, true},
    };
    const struct {
        long block;
        float active;
    } switches[] = {{12, 0}, {84, 1}, {100, 0}, {110, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host::dsp_begin();
        Pair p(c.chans, c.share);
        const t_vanto *wide = vanto(p.ob[0]), *staged = vanto(p.ob[1]);
        ASSERT_EQ(wide->wide.route != nullptr, c.routed);
        ASSERT_EQ(staged->wide.route, nullptr);
        const int nch = wide->chans.count;
        for (long b = 0; b < 200; b++) {
            for (const auto &s : switches)
                if (s.block == b)
                    for (t_object *o : p.ob)
                        host::send(o, "active", {host::num(s.active)});
            for (host::Signals *sig : p.sig)
                for (int i = 0; i < 2; i++) {
                    const int w = c.chans[static_cast<std::size_t>(i)];
                    // A number that changes every third block.
                    if (w == num)
                        sig->held(i) = route::stream(b / 3 * 11 + i, i);
                    for (int ch = 0; ch < w; ch++)
                        for (int j = 0; j < n; j++)
                            sig->in(i, ch)[j] = route::stream(b * n + j + 13 * ch, i);
                }
            const Calls add = route::next_block(wide, c.routed);
            std::vector<Calls> before;
            for (int ch = 0; ch < nch; ch++)
                before.push_back(route::calls(wide, ch));
            host::tick();
            for (int ch = 0; ch < nch; ch++) {
                const Calls got = route::calls(wide, ch),
                            was = before[static_cast<std::size_t>(ch)];
                const Calls want = {was.floats + add.floats, was.doubles + add.doubles};
                ASSERT_TRUE(got == want)
                    << "block " << b << " channel " << ch << ": " << got.floats - was.floats
                    << " on floats, " << got.doubles - was.doubles << " on doubles";
            }
            for (int i = 0; i < 2; i++)
                for (int ch = 0; ch < p.sig[0]->out_chans(i); ch++)
                    for (int j = 0; j < n; j++)
                        ASSERT_EQ(dbits(p.sig[0]->out(i, ch)[j]), dbits(p.sig[1]->out(i, ch)[j]))
                            << "block " << b << " output " << i << " channel " << ch << " sample "
                            << j;
            if (!add.doubles)
                continue;
            // What the route read: Pd's vectors, channel c of a narrower
            // input its channel c modulo its count; for a number its
            // double vector, the float vector widened.
            for (int ch = 0; ch < nch; ch++)
                for (int i = 0; i < 2; i++) {
                    const double *read = route::channel(wide, ch)->wide_in[i];
                    const int w = c.chans[static_cast<std::size_t>(i)];
                    if (w != num) {
                        ASSERT_EQ(read, p.sig[0]->in(i, ch % w)) << "channel " << ch;
                        continue;
                    }
                    const float *floats = wide->in_vecs[ch * 2 + i];
                    for (int j = 0; j < n; j++)
                        ASSERT_EQ(dbits(read[j]), dbits(as_sample(floats[j])))
                            << "block " << b << " channel " << ch << " number " << i;
                }
        }
        host::dsp_begin();
    }
}

// The number's vectors as the block rounds it: the float nearest (the
// block's rounding), subnormals kept, NaNs quiet, and widened exactly.
TEST(Pd64RouteChains, ANumbersDoubleVectorHoldsItsFloat) {
    vtest_plugin();
    const struct {
        std::uint64_t number;
        std::uint32_t as_float;
    } numbers[] = {
        {0x3fb999999999999a, 0x3dcccccd}, // 0.1
        {0x8000000000000000, 0x80000000}, // -0
        {0x36b8000000000000, 0x00000003}, // 3 * 2^-149
        {0x3690000000000000, 0x00000000}, // 2^-150: a tie, to 0
        {0x0000000000000001, 0x00000000}, // a double subnormal
        {0x47effffff0000000, 0x7f800000}, // to infinity
        {0x7ff0000020000000, 0x7fc00001}, // a signalling NaN, quiet
        {0x3fb999999999999a, 0x3dcccccd}, // 0.1 again, after a NaN
    };
    host::dsp_begin();
    Pair p({host::number, 1}, {-1, -1});
    const t_vanto *x = vanto(p.ob[0]);
    ASSERT_NE(x->wide.route, nullptr);
    for (const auto &k : numbers) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << k.number);
        for (host::Signals *sig : p.sig)
            sig->held(0) = from_dbits(k.number);
        host::tick();
        const double *read = route::channel(x, 0)->wide_in[0];
        for (int j = 0; j < n; j++)
            ASSERT_EQ(dbits(read[j]), dbits(as_sample(floatbits::from_bits(k.as_float))))
                << "sample " << j;
    }
    host::dsp_begin();
}

} // namespace
#endif
