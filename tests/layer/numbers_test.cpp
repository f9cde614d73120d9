// Inputs handed as numbers in a Pd from 0.54 on: the number 0 (+0, as the
// block rounds it) is read from one vector of zeros that all objects
// share; any other number, -0 and NaN included, from the object's own
// vector, filled when the number changes. The processor reads the right
// vector after every change, on every channel, in Pd64 on the route
// without stages too; a block longer than the shared vector fills its own.
#include <vector>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"
#include "util/floatbits.h"

namespace {

using floatbits::bits;

// Before any plug-in loads: the version is read at setup.
const bool pd056 = (host::set_version(0, 56, 5), true);

// Whether the vector p lies in the object's own block of numbers.
bool own(const t_vanto *x, const float *p) {
    for (int k = 0; k < x->consts.count; k++)
        if (p == x->consts.entry[k].own)
            return true;
    return false;
}

TEST(HeldNumbers, ZeroIsReadFromOneSharedVector) {
    vtest_plugin();
    const auto offer =
        reinterpret_cast<void (*)(int)>(host::symbol(VTEST_PLUGIN, "probe_offer_wide"));
    ASSERT_NE(offer, nullptr);
    const float nan = floatbits::from_bits(0x7fc00000u);
    const struct {
        t_sample held[2];
    } blocks[] = {{{0, 0}},     {{0.5, 0}},  {{0, -0.0}}, {{0.25, 0}}, {{nan, 0}},
                  {{0, 0.75f}}, {{-0.0, 0}}, {{0, 0}},    {{2, 0}}};
    const struct {
        const char *name;
        int n;
        std::vector<int> chans;
        bool wide; // the probes offer the route (Pd64)
        bool shared;
    } cases[] = {
        {"two numbers", 64, {host::number, host::number}, false, true},
        {"three channels and a number", 64, {host::number, 3}, false, true},
        {"two numbers on the route", 64, {host::number, host::number}, PD_FLOATSIZE == 64, true},
        {"blocks of 8192", 8192, {host::number, host::number}, false, true},
        {"blocks longer than the zeros", 8193, {host::number, host::number}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host::dsp_begin();
        offer(c.wide);
        t_object *ob[2] = {host::create("vtest~"), host::create("vtest~")};
        host::Signals *sig[2];
        for (int k = 0; k < 2; k++)
            sig[k] = host::dsp_object_mc(ob[k], c.n, 44100, c.chans);
        offer(0);
        const t_vanto *x[2] = {vanto(ob[0]), vanto(ob[1])};
#if PD_FLOATSIZE == 64
        ASSERT_EQ(x[0]->wide.route != nullptr, c.wide);
#endif
        const int nch = x[0]->chans.count;
        for (const auto &b : blocks) {
            SCOPED_TRACE(testing::Message() << "numbers " << b.held[0] << " " << b.held[1]);
            for (host::Signals *s : sig)
                for (int i = 0; i < 2; i++) {
                    if (c.chans[static_cast<std::size_t>(i)] == host::number)
                        s->held(i) = b.held[i];
                    else
                        for (int ch = 0; ch < c.chans[static_cast<std::size_t>(i)]; ch++)
                            for (int j = 0; j < c.n; j++)
                                s->in(i, ch)[j] = as_sample(static_cast<float>(j % 5));
                }
            host::tick();
            for (int i = 0; i < 2; i++) {
                if (c.chans[static_cast<std::size_t>(i)] != host::number)
                    continue;
                const float want = static_cast<float>(b.held[i]) * 0.5f + 0.0f; // vtest~
                const bool zero = bits(static_cast<float>(b.held[i])) == 0;
                for (int ch = 0; ch < nch; ch++) {
                    for (int k = 0; k < 2; k++)
                        for (int j = 0; j < c.n; j++)
                            ASSERT_EQ(bits(as_float(sig[k]->out(i, ch)[j])), bits(want))
                                << "object " << k << " channel " << ch << " sample " << j;
                    const float *read[2] = {x[0]->in_vecs[ch * 2 + i], x[1]->in_vecs[ch * 2 + i]};
                    EXPECT_EQ(read[0] == read[1], zero && c.shared) << "channel " << ch;
                    EXPECT_EQ(own(x[0], read[0]), !(zero && c.shared)) << "channel " << ch;
#if PD_FLOATSIZE == 64
                    if (c.wide) {
                        const double *wide[2] = {
                            static_cast<const probe *>(x[0]->processor)->wide_in[i],
                            static_cast<const probe *>(x[1]->processor)->wide_in[i]};
                        EXPECT_EQ(wide[0] == wide[1], zero && c.shared);
                    }
#endif
                }
            }
        }
        host::dsp_begin();
        for (t_object *o : ob)
            host::destroy(o);
    }
}

} // namespace
