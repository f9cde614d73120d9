// Pd64's route without stages, one channel: blocks that only compute run
// the processor's computation on Pd's double vectors where it offers one
// and the vectors lie so that it gives the staged bits; fades and bypass
// stay on the stages. Every layout of the vectors gives, block after
// block and across switches, the bits of an object without that route,
// in every rounding mode and with the flushes set or not before.
#include <gtest/gtest.h>

#include "tests/layer/plugins.h"

#if PD_FLOATSIZE == 64
#include <string>
#include <vector>

#include "tests/layer/route.h"

namespace {

using route::Calls;

const int n = 64;

// A vtest~ on vectors of an array of its own, as a host lays them out.
struct OnArray {
    t_object *ob;
    t_vanto *x;
    std::vector<t_sample> a;
    OnArray(bool wide, const int at[4]) : a(400) {
        route::offer_wide(wide);
        ob = host::create("vtest~");
        x = vanto(ob);
        route::offer_wide(false);
        for (std::size_t k = 0; k < a.size(); k++)
            a[k] = as_sample(static_cast<float>(k % 13) * 0.25f);
        host::dsp_object_at(ob, n, 44100, {&a[at[0]], &a[at[1]], &a[at[2]], &a[at[3]]});
    }
    ~OnArray() { host::destroy(ob); }
};

TEST(Pd64Route, EveryLayoutGivesTheStagedBitsAndTakesTheRouteWhereItMay) {
    vtest_plugin();
    const struct {
        const char *name;
        int at[4]; // inputs 0 and 1, outputs 0 and 1: offsets into the array
        bool routed;
    } layouts[] = {
        {"apart", {0, 100, 200, 300}, true},
        {"each output on its input", {0, 100, 0, 100}, true},
        {"outputs crossed onto the inputs", {0, 100, 100, 0}, true},
        {"output 0 on input 1", {0, 100, 100, 200}, true},
        {"output 0 inside input 0", {0, 100, 3, 200}, false},
        {"output 1 across both inputs", {0, 64, 200, 40}, false},
        {"output 1 across output 0", {0, 100, 200, 204}, false},
        {"both outputs on one vector", {0, 100, 200, 200}, false},
    };
    // Off (a fade, then bypass), on, off and on again during the fade; a
    // control set midway.
    const struct {
        long block;
        const char *selector;
        float value;
    } events[] = {{8, "active", 0},
                  {40, "bias", 0.375f},
                  {80, "active", 1},
                  {100, "active", 0},
                  {110, "active", 1}};
    const std::vector<cpu::env_t> flushes = fpenv::flush_settings();
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.name);
        host::dsp_begin();
        OnArray wide(true, l.at), staged(false, l.at);
        EXPECT_EQ(wide.x->wide.route != nullptr, l.routed);
        EXPECT_EQ(staged.x->wide.route, nullptr) << "a processor without the route";
        int routed_blocks = 0;
        for (long b = 0; b < 200; b++) {
            for (const auto &e : events)
                if (e.block == b)
                    for (OnArray *o : {&wide, &staged})
                        host::send(o->ob, e.selector, {host::num(e.value)});
            for (OnArray *o : {&wide, &staged})
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < n; j++)
                        o->a[static_cast<std::size_t>(l.at[i] + j)] = route::stream(b * n + j, i);
            const Calls before = route::calls(wide.x, 0), add = route::next_block(wide.x, l.routed);
            routed_blocks += add.doubles;
            {
                const fpenv::Modes modes(fpenv::roundings[b % 4] |
                                         flushes[static_cast<std::size_t>(b / 4) % flushes.size()]);
                host::tick();
            }
            const Calls after = route::calls(wide.x, 0);
            const Calls want = {before.floats + add.floats, before.doubles + add.doubles};
            ASSERT_TRUE(after == want)
                << "block " << b << ": " << after.floats - before.floats << " on floats, "
                << after.doubles - before.doubles << " on doubles";
            EXPECT_EQ(route::calls(staged.x, 0).doubles, 0);
            for (std::size_t k = 0; k < wide.a.size(); k++)
                ASSERT_EQ(dbits(wide.a[k]), dbits(staged.a[k])) << "block " << b << " at " << k;
            if (add.doubles) {
                // Pd's own vectors, not stages of them.
                const probe *p = route::channel(wide.x, 0);
                ASSERT_EQ(p->wide_in[0], &wide.a[static_cast<std::size_t>(l.at[0])]);
                ASSERT_EQ(p->wide_in[1], &wide.a[static_cast<std::size_t>(l.at[1])]);
            }
        }
        EXPECT_EQ(routed_blocks > 0, l.routed);
        host::dsp_begin();
    }
}

// The route is chosen at each chain: a chain rebuilt on other vectors
// takes it or leaves it, and the stream goes on with the same bits.
TEST(Pd64Route, ARebuiltChainChoosesAgain) {
    vtest_plugin();
    const int layouts[][4] = {{0, 100, 200, 300}, {0, 100, 3, 200}, {0, 100, 100, 0}};
    host::dsp_begin();
    OnArray wide(true, layouts[0]), staged(false, layouts[0]);
    long b = 0;
    for (const int *at : layouts) {
        const bool routed = at != layouts[1];
        host::dsp_begin();
        for (OnArray *o : {&wide, &staged})
            host::dsp_object_at(o->ob, n, 44100,
                                {&o->a[at[0]], &o->a[at[1]], &o->a[at[2]], &o->a[at[3]]});
        ASSERT_EQ(wide.x->wide.route != nullptr, routed) << "layout of block " << b;
        for (const long end = b + 10; b < end; b++) {
            for (OnArray *o : {&wide, &staged})
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < n; j++)
                        o->a[static_cast<std::size_t>(at[i] + j)] = route::stream(b * n + j, i);
            host::tick();
            for (std::size_t k = 0; k < wide.a.size(); k++)
                ASSERT_EQ(dbits(wide.a[k]), dbits(staged.a[k])) << "block " << b << " at " << k;
        }
    }
    host::dsp_begin();
}

} // namespace
#endif
