// What the block routine does per block, beyond its outputs: it allocates
// nothing and calls no host function, in every kind of block; and its
// crossfades give, for any block size, the bits of the sample-by-sample
// weights. On Linux this program counts every malloc of the process (its
// own definitions come first for the plug-ins it loads too), not only the
// layer's allocation functions.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "processor/tirovane.h"
#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"
#include "util/floatbits.h"

#if defined(__linux__)
#include <cstddef>

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}

namespace {
bool counting = false;
int allocations = 0;
} // namespace

// While counting, every allocation of the process is one more. The
// plug-ins' malloc resolves to these (the program exports them), and so
// does the C++ runtime's operator new.
extern "C" void *malloc(std::size_t size) {
    if (counting)
        allocations++;
    return __libc_malloc(size);
}
extern "C" void *calloc(std::size_t n, std::size_t size) {
    if (counting)
        allocations++;
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, std::size_t size) {
    if (counting)
        allocations++;
    return __libc_realloc(p, size);
}
extern "C" void free(void *p) { __libc_free(p); }
#endif

namespace {

using floatbits::bits;

// Every plug-in loaded, the routines of a chain called directly, as Pd
// does, with the allocation count on around those calls only.
struct Chain {
    std::vector<t_int> flat;
    std::vector<std::size_t> starts;
    Chain() {
        for (const host::Routine &r : host::chain()) {
            starts.push_back(flat.size());
            flat.push_back(reinterpret_cast<t_int>(r.fn));
            flat.insert(flat.end(), r.args.begin(), r.args.end());
        }
    }
    // Runs the chain blocks times; the allocations made meanwhile.
    int run(int blocks) {
#if defined(__linux__)
        allocations = 0;
        counting = true;
#endif
        for (int b = 0; b < blocks; b++)
            for (std::size_t i = 0; i < starts.size(); i++)
                reinterpret_cast<t_perfroutine>(flat[starts[i]])(&flat[starts[i]]);
#if defined(__linux__)
        counting = false;
        return allocations;
#else
        return 0;
#endif
    }
};

// An object in a chain of n samples at 44100 Hz, fed a frequency near
// 441 Hz and a reset of 0.
struct Busy : Rig {
    Busy(const char *cls, int n, bool alias) : Rig(cls, {}, n, 44100, alias) {
        for (int i = 0; i < x->num_inputs; i++)
            for (int j = 0; j < n; j++)
                sig->in(i)[j] = i == 0 ? 441.0f + static_cast<float>(j % 3) : 0.0f;
    }
};

#if defined(__linux__)
// The counter sees the plug-ins' own allocations: without this, a count
// of 0 below would prove nothing.
TEST(BlockTime, TheCounterSeesAllocationsInAPlugIn) {
    load_all();
    using alloc_fn = void *(*)(std::size_t);
    // mem::alloc(std::size_t): size_t is unsigned long (m) on 64-bit Linux,
    // unsigned int (j) on 32-bit.
    const char *alloc_name =
        std::is_same<std::size_t, unsigned long>::value ? "_ZN3mem5allocEm" : "_ZN3mem5allocEj";
    auto alloc = reinterpret_cast<alloc_fn>(host::symbol(TIROVANE_PLUGIN, alloc_name));
    auto release =
        reinterpret_cast<void (*)(void *)>(host::symbol(TIROVANE_PLUGIN, "_ZN3mem7releaseEPv"));
    ASSERT_NE(alloc, nullptr);
    ASSERT_NE(release, nullptr);
    allocations = 0;
    counting = true;
    void *p = alloc(64);
    t_object *ob = host::create("tirovane~");
    counting = false;
    EXPECT_GE(allocations, 3) << "one block, then the object and its parts";
    release(p);
    host::destroy(ob);
}
#endif

// Steady, bypassed and fading blocks of every plug-in, with separate and
// shared vectors, at Pd's block size and at odd ones; in Pd64 vtest~ also
// with the route on double vectors.
TEST(BlockTime, NoAllocationAndNoHostCallInAnyBlock) {
    load_all();
    const Faults f = faults(vtest_plugin());
    const auto offer =
        reinterpret_cast<void (*)(int)>(host::symbol(VTEST_PLUGIN, "probe_offer_wide"));
    ASSERT_NE(offer, nullptr);
    const struct {
        const char *cls;
        bool wide;
    } objects[] = {
        {"tirovane~", false}, {"vtest~", false}, {"vtest~", PD_FLOATSIZE == 64}, {"vnull~", false}};
    for (const auto &o : objects) {
        const char *cls = o.cls;
        for (int n : {64, 1, 7, 300}) {
            for (bool alias : {false, true}) {
                SCOPED_TRACE(std::string(cls) + " n " + std::to_string(n) +
                             (alias ? " aliased" : "") + (o.wide ? ", the route offered" : ""));
                offer(o.wide);
                Busy r(cls, n, alias);
                offer(0);
#if PD_FLOATSIZE == 64
                if (o.wide) {
                    ASSERT_NE(r.x->wide.route, nullptr);
                }
#endif
                Chain c;
                ASSERT_EQ(c.starts.size(), 1u);
                host::clear();
                f.reset();
                int made = c.run(3); // steady
                r.switch_to(0);
                made += c.run(r.x->sw.fade_blocks + 3); // fade out, then bypassed
                r.switch_to(1);
                made += c.run(2); // fading in
                r.x->sw.fade_blocks = 0;
                made += c.run(2); // a fade longer than the chain allows
                EXPECT_EQ(made, 0);
                EXPECT_EQ(f.events(), 0);
                // The stand-in host counts host calls in ticks.
                r.switch_to(0);
                for (int b = 0; b < 4; b++)
                    host::tick();
                EXPECT_EQ(host::calls_in_blocks(), 0);
            }
        }
    }
}

// vtest~: out = in * 0.5 + 0 on each channel.
float wet(float in) { return in * 0.5f + 0.0f; }

// vtest~ fading with the share f of the state left: toward processing
// (active) from the dry input, or back.
float faded(bool active, float d, float f) {
    const float g = 1.0f - f;
    return active ? wet(d) * g + d * f : d * g + wet(d) * f;
}

// Both inputs of vtest~ filled from a(j, i); their samples, kept.
template <class A> std::vector<std::vector<float>> feed(Rig &r, int n, A a) {
    std::vector<std::vector<float>> dry(2);
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < n; j++)
            r.sig->in(i)[j] = a(j, i);
        dry[static_cast<std::size_t>(i)].assign(r.sig->in(i), r.sig->in(i) + n);
    }
    return dry;
}

TEST(BlockTime, FadesOfAnyBlockSizeGiveThePerSampleBits) {
    load_all();
    for (int n : {1, 2, 3, 4, 5, 17, 63, 64, 65, 255, 256, 257, 1000, 4096}) {
        for (bool alias : {false, true}) {
            for (int active : {0, 1}) {
                SCOPED_TRACE("n " + std::to_string(n) + (alias ? " aliased" : "") +
                             (active ? " fading in" : " fading out"));
                // Equal counts: between the processed and the dry input.
                Busy v("vtest~", n, alias);
                v.switch_to(active);
                const int blocks = v.x->sw.fade_blocks;
                for (int left = blocks; left >= 1; left -= left > 3 ? blocks / 3 + 1 : 1) {
                    v.x->sw.fade_left = left;
                    const auto dry = feed(v, n, [](int j, int i) {
                        return 1.0f + static_cast<float>((j * 7 + i) % 13) * 0.37f;
                    });
                    host::tick();
                    fade_weights w = fade_start(blocks, left, n);
                    for (int j = 0; j < n; j++) {
                        for (int i = 0; i < 2; i++) {
                            const float want = faded(active, dry[i][j], w.f);
                            ASSERT_EQ(bits(as_float(v.sig->out(i)[j])), bits(want))
                                << "left " << left << " sample " << j;
                        }
                        w.f = w.f - w.s;
                    }
                }
                // Unequal counts: between the phasor and silence.
                Busy t("tirovane~", n, alias);
                tirovane ref;
                ref.init(44100);
                std::vector<float> freq(static_cast<std::size_t>(n), 441.0f),
                    reset(static_cast<std::size_t>(n), 0.0f), y(static_cast<std::size_t>(n));
                t.switch_to(active);
                const int tblocks = t.x->sw.fade_blocks;
                for (int left = tblocks; left >= 1; left -= left > 3 ? tblocks / 3 + 1 : 1) {
                    t.x->sw.fade_left = left;
                    for (int j = 0; j < n; j++) {
                        t.sig->in(0)[j] = 441.0f;
                        t.sig->in(1)[j] = 0.0f;
                    }
                    host::tick();
                    float *ins[2] = {freq.data(), reset.data()};
                    float *outs[1] = {y.data()};
                    ref.compute(n, ins, outs);
                    fade_weights w = fade_start(tblocks, left, n);
                    for (int j = 0; j < n; j++) {
                        const float g = 1.0f - w.f;
                        const float want = active ? y[j] * g : y[j] * w.f;
                        ASSERT_EQ(bits(as_float(t.sig->out(0)[j])), bits(want))
                            << "left " << left << " sample " << j;
                        w.f = w.f - w.s;
                    }
                }
            }
        }
    }
}

// Fades of many lengths, every block of them (or many, for long ones),
// so that the weights cross binades, ties and tiny values within blocks.
TEST(BlockTime, FadeWeightsOfManyLengths) {
    load_all();
    for (int n : {8, 9, 64, 255, 1024}) {
        Busy v("vtest~", n, false);
        // (33 ... 513: steps of few significant bits, so that some weight
        // minus the step is a tie; 257, 514 and 1913 start such a tie from
        // an odd weight at n = 255, where the steps settle only after one.)
        for (int blocks : {1,   2,   3,   5,   7,   33,  64,   68,   96,   150,  157,
                           251, 257, 265, 502, 513, 514, 1000, 1913, 4097, 65536}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", fade of " + std::to_string(blocks));
            v.x->sw.fade_blocks = blocks;
            const auto dry = feed(v, n, [](int j, int i) {
                return 2.0f + static_cast<float>((j * 5 + i) % 11) * 0.25f;
            });
            const int stride = blocks > 300 ? blocks / 97 : 1;
            for (int left = blocks; left >= 1; left -= left <= 8 ? 1 : stride) {
                v.x->sw.active = left % 2;
                v.x->sw.fade_left = left;
                host::tick();
                fade_weights w = fade_start(blocks, left, n);
                for (int j = 0; j < n; j++) {
                    for (int i = 0; i < 2; i++)
                        ASSERT_EQ(bits(as_float(v.sig->out(i)[j])),
                                  bits(faded(v.x->sw.active, dry[i][j], w.f)))
                            << "left " << left << " sample " << j;
                    w.f = w.f - w.s;
                }
            }
        }
    }
}

// Every rounding mode, changed from block to block, and chains rebuilt
// with other block sizes during the fade: each block has the weights that
// the sample-by-sample arithmetic gives under its own mode and size, so
// nothing found under another mode or size is used again.
TEST(BlockTime, FadeWeightsUnderEveryRoundingMode) {
    load_all();
    const int sizes[] = {64, 96, 66, 8};
    Busy v("vtest~", 64, false);
    int block = 0;
    for (int blocks : {3, 5, 7, 33, 68, 96, 157, 251, 257, 502, 513, 514, 1913}) {
        const int stride = blocks > 600 ? blocks / 97 : 1;
        for (int left = blocks; left >= 1; left -= left <= 8 ? 1 : stride, block++) {
            // Seven blocks with a new mode each and the same size, then
            // seven with a new size each and the same mode.
            const bool sizing = (block / 7) % 2 != 0;
            const int n = sizing ? sizes[block % 4] : 64;
            const int mode = sizing ? 1 : block % 4; // in fpenv::roundings: 1 is down
            SCOPED_TRACE("fade of " + std::to_string(blocks) + ", left " + std::to_string(left) +
                         ", n " + std::to_string(n) + ", rounding " + std::to_string(mode));
            if (v.sig->n != n)
                v.rebuild(n, 44100);
            v.x->sw.fade_blocks = blocks;
            v.x->sw.active = block % 2;
            v.x->sw.fade_left = left;
            const auto dry = feed(v, n, [](int j, int i) {
                return 1.0f + static_cast<float>((j * 3 + i) % 7) * 0.3f;
            });
            std::vector<std::uint32_t> want;
            {
                // The rounding mode alone: the flushes stay as they are.
                const fpenv::Modes rounding(fpenv::roundings[mode], cpu::env_round_mask);
                ASSERT_EQ(cpu::env_get() & cpu::env_round_mask, fpenv::roundings[mode]);
                host::tick();
                fade_weights w = fade_start(blocks, left, n);
                for (int j = 0; j < n; j++) {
                    for (int i = 0; i < 2; i++)
                        want.push_back(bits(faded(v.x->sw.active, dry[i][j], w.f)));
                    w.f = w.f - w.s;
                }
            }
            for (int j = 0; j < n; j++)
                for (int i = 0; i < 2; i++)
                    ASSERT_EQ(bits(as_float(v.sig->out(i)[j])),
                              want[static_cast<std::size_t>(j * 2 + i)])
                        << "sample " << j << ", channel " << i;
        }
    }
}

// A fade so long that 1 / fade_blocks is 3 * 2^-25 exactly: with 8
// samples a block, s = 3 * 2^-28 is 1.5 ulps of the weights in [2^-4,
// 2^-3), so each subtraction is a tie, settled by the parity of the
// weight: the blocks must still have the sample-by-sample weights.
TEST(BlockTime, FadeWeightsWhenEachStepIsATie) {
    load_all();
    Busy v("vtest~", 8, false);
    const int blocks = 11184811;
    const fade_weights last = fade_start(blocks, 1, 8);
    ASSERT_EQ(last.f, 0x3p-25f);
    ASSERT_EQ(last.s, 0x3p-28f);
    for (int left : {1000000, 1000001, 1000002, 1000003, 1398100}) {
        SCOPED_TRACE("left " + std::to_string(left));
        v.x->sw.fade_blocks = blocks;
        v.x->sw.fade_left = left;
        v.x->sw.active = 1;
        const auto dry = feed(v, 8, [](int j, int i) { return 1.0f + static_cast<float>(j + i); });
        host::tick();
        fade_weights w = fade_start(blocks, left, 8);
        for (int j = 0; j < 8; j++) {
            for (int i = 0; i < 2; i++)
                ASSERT_EQ(bits(as_float(v.sig->out(i)[j])), bits(faded(true, dry[i][j], w.f)))
                    << "sample " << j;
            w.f = w.f - w.s;
        }
    }
}

// Vectors as Pd never lays them out, sharing memory without being the
// same vector: the block routine must still act as its plain form, which
// reads every input of a block before writing (steady) or goes sample by
// sample, each sample's channels in order (fading). Pd64's layer computes
// on float stages of its own, so there the whole block's inputs are read
// first and its outputs written after, one after the other.
TEST(BlockTime, OverlappingVectorsActAsThePlainLoops) {
    load_all();
    const int n = 64;
    const bool staged = PD_FLOATSIZE == 64;
    Busy r("vtest~", n, false);
    struct Layout {
        const char *name;
        int in0, in1, out0, out1; // offsets into one array
    };
    const Layout layouts[] = {
        {"output 0 is input 1", 0, 100, 100, 200},
        {"output 1 is input 0", 0, 100, 200, 0},
        {"output 0 inside input 0", 0, 100, 3, 200},
        {"output 1 across both inputs", 0, 64, 200, 40},
        {"output 1 across output 0", 0, 100, 200, 204},
    };
    for (const Layout &l : layouts) {
        for (int fading : {0, 1}) {
            SCOPED_TRACE(std::string(l.name) + (fading ? ", fading" : ", steady"));
            std::vector<float> before(400);
            for (std::size_t k = 0; k < before.size(); k++)
                before[k] = 1.0f + static_cast<float>(k % 29) * 0.125f;
            std::vector<float> want = before;
            const int in[2] = {l.in0, l.in1}, out[2] = {l.out0, l.out1};
            // The processed signal, from the inputs before the block.
            float wetv[2][n];
            for (int i = 0; i < 2; i++)
                for (int j = 0; j < n; j++)
                    wetv[i][j] = wet(want[static_cast<std::size_t>(in[i] + j)]);
            // The dry input of output i at sample j: as the plain loop finds
            // it, or from before the block.
            auto dry = [&](int i, int j) {
                const std::size_t k = static_cast<std::size_t>(in[i] + j);
                return staged ? before[k] : want[k];
            };
            float got[2][n];
            if (fading) {
                fade_weights w = fade_start(r.x->sw.fade_blocks, 10, n);
                for (int j = 0; j < n; j++) {
                    const float g = 1.0f - w.f;
                    for (int i = 0; i < 2; i++) {
                        got[i][j] = wetv[i][j] * g + dry(i, j) * w.f;
                        if (!staged)
                            want[static_cast<std::size_t>(out[i] + j)] = got[i][j];
                    }
                    w.f = w.f - w.s;
                }
            } else {
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < n; j++)
                        got[i][j] = wetv[i][j];
            }
            if (staged || !fading)
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < n; j++)
                        want[static_cast<std::size_t>(out[i] + j)] = got[i][j];
            // The chain built anew on these vectors, as such a host would.
            std::vector<t_sample> a(before.size());
            for (std::size_t k = 0; k < a.size(); k++)
                a[k] = as_sample(before[k]);
            host::dsp_begin();
            r.sig = host::dsp_object_at(
                r.ob, n, 44100,
                {a.data() + l.in0, a.data() + l.in1, a.data() + l.out0, a.data() + l.out1});
            r.x->sw.active = 1;
            r.x->sw.fade_left = fading ? 10 : 0;
            Chain c;
            c.run(1);
            for (std::size_t k = 0; k < a.size(); k++)
                ASSERT_EQ(bits(want[k]), bits(as_float(a[k]))) << "at " << k;
        }
    }
}

// Straight into the outlets or through the scratch buffers (when an
// output shares an input's vector): the same phasor.
TEST(BlockTime, SharedVectorsGiveTheSameSteadyOutput) {
    load_all();
    for (int n : {64, 5}) {
        std::vector<float> got[2];
        for (bool alias : {false, true}) {
            Busy r("tirovane~", n, alias);
            for (int b = 0; b < 30; b++) {
                for (int j = 0; j < n; j++) {
                    r.sig->in(0)[j] = b < 15 ? 441.0f : 1234.5f;
                    r.sig->in(1)[j] = (b * n + j) % 50 == 0 ? -1.0f : 0.0f;
                }
                host::tick();
                got[alias].insert(got[alias].end(), r.sig->out(0), r.sig->out(0) + n);
            }
        }
        ASSERT_EQ(got[0].size(), got[1].size());
        for (std::size_t j = 0; j < got[0].size(); j++)
            ASSERT_EQ(bits(got[0][j]), bits(got[1][j])) << "n " << n << " sample " << j;
    }
}

} // namespace
