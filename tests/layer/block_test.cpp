// Chain set-up and block processing: steady blocks, bypass, crossfades,
// re-initialisation for the host's rate, scratch failures and the
// floating-point modes.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "pd/fpmode.h"
#include "processor/tirovane.h"
#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"
#include "ui/PdUI.h"
#include "util/floatbits.h"

namespace {

using host::num;
using host::sym;

using floatbits::bits;

// The phasor outside the host, fed the same inputs.
struct Reference {
    tirovane p;
    std::vector<float> out;
    explicit Reference(int rate, int n) : out(static_cast<std::size_t>(n)) { p.init(rate); }
    const std::vector<float> &run(float *freq, float *reset) {
        std::vector<float> f(freq, freq + out.size()), r(reset, reset + out.size());
        float *ins[] = {f.data(), r.data()};
        float *outs[] = {out.data()};
        p.compute(static_cast<int>(out.size()), ins, outs);
        return out;
    }
};

void fill(t_sample *v, int n, float value) {
    for (int j = 0; j < n; j++)
        v[j] = value;
}

struct FadeCase {
    const char *name;
    std::vector<t_atom> args;
    float host_rate;
    int n;
    int sample_rate;
    int fade_blocks;
};

TEST(Chain, FadeLengthFromTheObjectRateAndBlockSize) {
    load_all();
    const FadeCase cases[] = {
        {"44100/64", {}, 44100, 64, 44100, 68},
        {"48000/64", {}, 48000, 64, 48000, 75},
        {"48000/128", {}, 48000, 128, 48000, 37},
        {"44100/4096", {}, 44100, 4096, 44100, 1},
        {"44100/8192", {}, 44100, 8192, 44100, 0},
        {"object rate kept", {num(48000)}, 44100, 64, 48000, 75},
        {"host rate 0", {}, 0, 64, 0, 0},
        {"fractional host rate", {}, 44100.7f, 64, 44100, 68},
        // Rates take the whole-number part, saturated: Pd at 2147483584 Hz
        // or more hands over 2^31 as a float; NaN counts as no rate.
        {"host rate 2^31", {}, 2147483648.0f, 64, INT_MAX, 3355443},
        {"host rate 2^31, 1024", {}, 2147483648.0f, 1024, INT_MAX, 209715},
        {"host rate NaN", {}, std::nanf(""), 64, 0, 0},
        {"object rate 3e9", {num(3e9f)}, 44100, 64, INT_MAX, 3355443},
    };
    for (const FadeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r("tirovane~", c.args, c.n, c.host_rate);
        EXPECT_EQ(r.x->sample_rate, c.sample_rate);
        EXPECT_EQ(r.x->sw.fade_blocks, c.fade_blocks);
        EXPECT_EQ(r.x->sw.fade_left, 0);
        ASSERT_EQ(host::chain().size(), 1u);
        const std::vector<t_int> args = {reinterpret_cast<t_int>(r.x), c.n};
        EXPECT_EQ(host::chain()[0].args, args);
    }
}

// A rate of 2^31 or more, from Pd or as the argument, is the largest int:
// the phasor computes for it (a period of 100 samples at 2^31 / 100 Hz).
TEST(Chain, RatesFrom2To31ComputeForTheLargestInt) {
    load_all();
    const struct {
        const char *name;
        std::vector<t_atom> args;
        float host_rate;
    } rows[] = {
        {"Pd at 2^31", {}, 2147483648.0f},
        {"Pd at 2147483584", {}, 2147483584.0f},
        {"argument 3e9", {num(3e9f)}, 44100},
        {"argument inf", {num(std::numeric_limits<float>::infinity())}, 48000},
    };
    const int n = 64;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Rig r("tirovane~", row.args, n, row.host_rate);
        const auto *p = static_cast<const tirovane *>(r.x->processor);
        EXPECT_EQ(p->clamped_rate, INT_MAX);
        EXPECT_EQ(bits(p->inv_rate), bits(0x1p-31f));
        Reference ref(INT_MAX, n);
        for (int b = 0; b < 4; b++) {
            fill(r.in(0), n, 21474836.0f);
            fill(r.in(1), n, 0.0f);
            std::vector<float> freq(r.in(0), r.in(0) + n), reset(r.in(1), r.in(1) + n);
            host::tick();
            const std::vector<float> &want = ref.run(freq.data(), reset.data());
            for (int j = 0; j < n; j++) {
                ASSERT_EQ(bits(as_float(r.out(0)[j])), bits(want[j]))
                    << "block " << b << " sample " << j;
                // 0 exactly at the period's multiples.
                EXPECT_EQ(as_float(r.out(0)[j]) == 0.0f, (b * n + j) % 100 == 0) << b * n + j;
            }
        }
    }
}

TEST(Chain, VectorsInInletAndOutletOrder) {
    load_all();
    Rig r("vtest~", {}, 64, 44100);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(r.x->in_vecs[k], layer_floats(r.x, r.sig, k));
        EXPECT_EQ(r.x->out_vecs[k], layer_floats(r.x, r.sig, 2 + k));
    }
    for (int i = 0; i < 2; i++)
        EXPECT_NE(r.x->scratch[i], nullptr);
    // A new chain replaces the buffers with ones of its own size.
    r.rebuild(128, 44100);
    EXPECT_EQ(r.x->in_vecs[0], layer_floats(r.x, r.sig, 0));
    EXPECT_EQ(r.x->out_vecs[1], layer_floats(r.x, r.sig, 3));
    host::tick();
    EXPECT_EQ(static_cast<probe *>(r.x->processor)->last_count, 128);
    EXPECT_TRUE(errors().empty());
}

// The stand-in host plays Pd 0.53.1 here, whose signals have no channel
// count (its reference count, 3, lies where later Pds keep it): the same
// plug-in file is a mono object, with the one-channel routine.
TEST(Chain, APdWithoutChannelsGetsTheMonoObject) {
    load_all();
    ASSERT_FALSE(host::multichannel());
    EXPECT_EQ(host::find_class("tirovane~")->flags & 0x10, 0) << "no multichannel flag";
    Rig r("tirovane~", {}, 64, 44100);
    EXPECT_EQ(r.x->chans.count, 1);
    ASSERT_EQ(host::chain().size(), 1u);
    // The plug-in's vanto_perform(t_int *), by its mangled name; in Pd64
    // vanto_perform_routed where the processor computes on double vectors.
    const std::string t_int_code = std::is_same<t_int, long>::value        ? "l"
                                   : std::is_same<t_int, long long>::value ? "x"
                                                                           : "i";
#if PD_FLOATSIZE == 64
    const bool routed = r.x->wide.route != nullptr;
#else
    const bool routed = false;
#endif
    const std::string perform =
        (routed ? "_Z20vanto_perform_routedP" : "_Z13vanto_performP") + t_int_code;
    EXPECT_EQ(reinterpret_cast<void *>(host::chain()[0].fn),
              host::symbol(TIROVANE_PLUGIN, perform));
    EXPECT_NE(host::symbol(TIROVANE_PLUGIN, perform), nullptr);
    EXPECT_TRUE(errors().empty());
}

TEST(Steady, ThePhasorAsTheProcessorComputesIt) {
    load_all();
    const int n = 64;
    Rig r("tirovane~", {}, n, 44100);
    Reference ref(44100, n);
    for (int b = 0; b < 40; b++) {
        fill(r.in(0), n, b < 20 ? 441.0f : 882.0f);
        fill(r.in(1), n, b == 30 ? -1.0f : 0.0f);
        std::vector<float> freq(r.in(0), r.in(0) + n), reset(r.in(1), r.in(1) + n);
        host::tick();
        const std::vector<float> &want = ref.run(freq.data(), reset.data());
        for (int j = 0; j < n; j++)
            ASSERT_EQ(bits(as_float(r.out(0)[j])), bits(want[j]))
                << "block " << b << " sample " << j;
    }
    EXPECT_TRUE(errors().empty());
}

TEST(Steady, BlocksAllocateNothingAndCallNoHostFunction) {
    load_all();
    const Faults f = faults(vtest_plugin());
    Rig r("vtest~", {}, 64, 44100);
    host::clear();
    f.reset();
    for (int b = 0; b < 4; b++)
        host::tick();
    r.switch_to(0);
    for (int b = 0; b < r.x->sw.fade_blocks + 4; b++)
        host::tick();
    EXPECT_EQ(f.events(), 0);
    EXPECT_EQ(host::calls_in_blocks(), 0);
}

TEST(Fade, OffFadesThePhasorToSilenceAndStopsIt) {
    load_all();
    const int n = 64;
    Rig r("tirovane~", {}, n, 44100);
    Reference ref(44100, n);
    fill(r.in(0), n, 300.0f);
    fill(r.in(1), n, 0.0f);
    std::vector<float> freq(r.in(0), r.in(0) + n), reset(r.in(1), r.in(1) + n);
    for (int b = 0; b < 3; b++) {
        host::tick();
        ref.run(freq.data(), reset.data());
    }
    r.switch_to(0);
    ASSERT_EQ(r.x->sw.fade_blocks, 68);
    float last_weight = 0;
    for (int left = 68; left >= 1; left--) {
        host::tick();
        EXPECT_EQ(r.x->sw.fade_left, left - 1);
        const std::vector<float> &wet = ref.run(freq.data(), reset.data());
        fade_weights w = fade_start(68, left, n);
        if (left == 68) {
            EXPECT_EQ(w.f, 1.0f);
            EXPECT_EQ(bits(as_float(r.out(0)[0])), bits(wet[0]))
                << "first sample is the state left";
        }
        for (int j = 0; j < n; j++) {
            ASSERT_EQ(bits(as_float(r.out(0)[j])), bits(wet[j] * w.f))
                << "left " << left << " sample " << j;
            if (left == 1 && j == n - 1)
                last_weight = as_float(r.out(0)[j]) / wet[j];
            w.f = w.f - w.s;
        }
    }
    EXPECT_NEAR(last_weight, 1.0 / (68 * 64), 1e-6);

    // Off and steady: exact zeros, and the processor is left where it was.
    auto *p = static_cast<tirovane *>(r.x->processor);
    const float phase = p->phase[1], elapsed = p->elapsed[1];
    for (int b = 0; b < 5; b++) {
        host::tick();
        for (int j = 0; j < n; j++)
            ASSERT_EQ(bits(as_float(r.out(0)[j])), 0u);
    }
    EXPECT_EQ(bits(p->phase[1]), bits(phase));
    EXPECT_EQ(bits(p->elapsed[1]), bits(elapsed));

    // On again: fades in from silence, continuing from the held state.
    r.switch_to(1);
    for (int left = 68; left >= 1; left--) {
        host::tick();
        const std::vector<float> &wet = ref.run(freq.data(), reset.data());
        fade_weights w = fade_start(68, left, n);
        for (int j = 0; j < n; j++) {
            ASSERT_EQ(bits(as_float(r.out(0)[j])), bits(wet[j] * (1.0f - w.f))) << "left " << left;
            w.f = w.f - w.s;
        }
    }
    host::tick();
    const std::vector<float> &wet = ref.run(freq.data(), reset.data());
    for (int j = 0; j < n; j++)
        ASSERT_EQ(bits(as_float(r.out(0)[j])), bits(wet[j])) << "steady after the fade";
}

// vtest~ computes input × 0.5 (gain) + 0 (bias) on each channel.
float wet(float in) { return in * 0.5f + 0.0f; }

void fill_ramp(Rig &r, int n, float from) {
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < n; j++)
            r.in(i)[j] = from + static_cast<float>(i * n + j) * 0.01f;
}

TEST(Fade, EqualCountsFadeToAndFromTheDryInput) {
    load_all();
    const int n = 32;
    Rig r("vtest~", {}, n, 48000);
    ASSERT_EQ(r.x->sw.fade_blocks, 150);
    for (int active : {0, 1}) {
        SCOPED_TRACE(active ? "in" : "out");
        r.switch_to(active);
        for (int left = 150; left >= 1; left--) {
            fill_ramp(r, n, static_cast<float>(left));
            std::vector<float> dry[2] = {{r.in(0), r.in(0) + n}, {r.in(1), r.in(1) + n}};
            host::tick();
            fade_weights w = fade_start(150, left, n);
            for (int j = 0; j < n; j++) {
                const float g = 1.0f - w.f;
                for (int i = 0; i < 2; i++) {
                    const float d = dry[i][static_cast<std::size_t>(j)];
                    const float want = active ? wet(d) * g + d * w.f : d * g + wet(d) * w.f;
                    ASSERT_EQ(bits(as_float(r.out(i)[j])), bits(want))
                        << "left " << left << " j " << j;
                }
                w.f = w.f - w.s;
            }
        }
        EXPECT_EQ(r.x->sw.fade_left, 0);
    }
}

TEST(Fade, SwitchingDuringAFadeJumpsToTheStateJustLeft) {
    load_all();
    const int n = 64;
    Rig r("vtest~", {}, n, 44100);
    fill_ramp(r, n, 1.0f);
    r.switch_to(0);
    for (int b = 0; b < 10; b++)
        host::tick();
    ASSERT_NE(bits(as_float(r.out(0)[n - 1])), bits(as_float(r.in(0)[n - 1]))) << "still fading";
    r.switch_to(1);
    host::tick();
    // Full weight for bypass, the state just left: the dry input itself.
    EXPECT_EQ(bits(as_float(r.out(0)[0])), bits(as_float(r.in(0)[0])));
    EXPECT_EQ(bits(as_float(r.out(1)[0])), bits(as_float(r.in(1)[0])));
    EXPECT_EQ(r.x->sw.fade_left, 67);
}

TEST(Fade, ResendingTheCurrentStateDips) {
    load_all();
    const int n = 64;
    struct Dip {
        const char *cls;
        bool dry; // the dip goes to the dry input, else to silence
    };
    for (const Dip &d : {Dip{"vtest~", true}, Dip{"tirovane~", false}}) {
        SCOPED_TRACE(d.cls);
        Rig r(d.cls, {}, n, 44100);
        fill_ramp(r, n, 100.0f);
        for (int b = 0; b < 3; b++)
            host::tick();
        r.switch_to(1);
        host::tick();
        EXPECT_EQ(bits(as_float(r.out(0)[0])), d.dry ? bits(as_float(r.in(0)[0])) : 0u);
        for (int b = 0; b < 67; b++)
            host::tick();
        EXPECT_EQ(r.x->sw.fade_left, 0);
    }
}

TEST(Bypass, EqualCountsCopyTheInputSampleForSample) {
    load_all();
    // On each path of Pd64's stage conversions.
    for (int path : wide_paths_here(vtest_plugin())) {
        SCOPED_TRACE(wide_path_name(path));
        const OnWidePath on(vtest_plugin(), path);
        const int n = 64;
        for (bool alias : {false, true}) {
            SCOPED_TRACE(alias ? "aliased vectors" : "separate vectors");
            Rig r("vtest~", {}, n, 44100, alias);
            EXPECT_EQ(r.in(0) == r.out(0), alias);
            r.x->sw.active = 0;
            auto *p = static_cast<probe *>(r.x->processor);
            const int computes = p->computes;
            std::mt19937 rng(7);
            std::uniform_int_distribution<std::uint32_t> any;
            for (int b = 0; b < 3; b++) {
                std::vector<std::uint32_t> want[2];
                // Any bit pattern, denormals and NaN payloads included.
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < n; j++) {
                        const std::uint32_t v = any(rng);
                        // In Pd64 the float widened (a signalling NaN comes
                        // quiet): a 32-bit Pd's samples in Pd64.
                        r.in(i)[j] = as_sample(floatbits::from_bits(v));
                        want[i].push_back(bits(as_float(r.in(i)[j])));
                    }
                host::tick();
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < n; j++)
                        ASSERT_EQ(bits(as_float(r.out(i)[j])),
                                  want[i][static_cast<std::size_t>(j)]);
            }
            EXPECT_EQ(p->computes, computes) << "bypass does not run the processor";
        }
    }
}

TEST(Bypass, UnequalCountsGiveSilence) {
    load_all();
    Rig r("tirovane~", {}, 64, 44100);
    fill(r.in(0), 64, 441.0f);
    fill(r.out(0), 64, 7.0f);
    r.x->sw.active = 0;
    host::tick();
    for (int j = 0; j < 64; j++)
        ASSERT_EQ(bits(as_float(r.out(0)[j])), 0u);
}

struct InitCase {
    const char *name;
    std::vector<t_atom> args;
    float first_rate, second_rate;
    int inits;     // including the one at creation
    int last_rate; // of the last init
};

TEST(Init, ForTheHostRateOnceUnlessTheObjectHasOne) {
    load_all();
    const InitCase cases[] = {
        {"first chain", {}, 48000, 96000, 2, 48000},
        {"even at 44100", {}, 44100, 44100, 2, 44100},
        {"rate 0 given", {num(0)}, 22050, 48000, 2, 22050},
        {"object rate", {num(48000)}, 44100, 96000, 1, 48000},
    };
    for (const InitCase &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r("vtest~", c.args, 64, c.first_rate);
        auto *p = static_cast<probe *>(r.x->processor);
        r.rebuild(64, c.second_rate);
        EXPECT_EQ(p->inits, c.inits);
        EXPECT_EQ(p->last_rate, c.last_rate);
        EXPECT_EQ(r.x->sample_rate, c.last_rate);
    }
    // A host rate of 0 fixes nothing: the next chain initialises again.
    Rig r("vtest~", {}, 64, 0);
    auto *p = static_cast<probe *>(r.x->processor);
    r.rebuild(64, 48000);
    EXPECT_EQ(p->inits, 3);
    EXPECT_EQ(r.x->sample_rate, 48000);
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    lines.push_back(text.substr(at));
    return lines;
}

// A rate argument more than a factor of 2 from Pd's is most likely a
// frequency: one line at the first chain, tied to the object, and none
// for later chains or for rates within the factor.
TEST(Chain, ARateArgumentFarFromPdsIsReportedOnce) {
    load_all();
    struct Row {
        std::vector<t_atom> args;
        float host_rate;
        const char *line; // expected, or null for none
    };
    // One sentence a line, each short enough for Pd's console.
    const char tail[] = "A number argument is a sample rate, not a frequency.\n"
                        "The frequency goes into the middle inlet.";
    const Row rows[] = {
        {{num(440)},
         44100,
         "[vanto] tirovane~: set to a sample rate of 440 Hz, but Pd runs at 44100 Hz.\n"},
        {{num(22049), sym("osc")},
         44100,
         "[vanto] tirovane~ osc: set to a sample rate of 22049 Hz, but Pd runs at 44100 Hz.\n"},
        {{num(96001)},
         48000,
         "[vanto] tirovane~: set to a sample rate of 96001 Hz, but Pd runs at 48000 Hz.\n"},
        {{num(3e9f)},
         44100,
         "[vanto] tirovane~: set to a sample rate of 2147483647 Hz, but Pd runs at 44100 Hz.\n"},
        {{num(22050)}, 44100, nullptr},
        {{num(88200)}, 44100, nullptr},
        {{num(48000)}, 44100, nullptr},
        {{num(440)}, 0, nullptr}, // no rate to compare with
        {{}, 440, nullptr},       // takes Pd's rate
        {{num(0)}, 44100, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << "host rate " << row.host_rate << ", line "
                                          << (row.line ? row.line : "none"));
        Rig r("tirovane~", row.args, 64, row.host_rate);
        if (row.line) {
            ASSERT_EQ(host::console().size(), 1u);
            EXPECT_TRUE(host::console()[0].error);
            EXPECT_EQ(host::console()[0].source, static_cast<const void *>(r.x));
            EXPECT_EQ(host::console()[0].text, std::string(row.line) + tail);
            for (const std::string &line : lines_of(host::console()[0].text))
                EXPECT_LE(line.size(), 85u) << line;
        } else {
            EXPECT_TRUE(host::console().empty());
        }
        host::clear();
        r.rebuild(128, row.host_rate);
        r.rebuild(64, row.host_rate * 4);
        EXPECT_TRUE(host::console().empty()) << "later chains say nothing";
    }
}

TEST(Init, ControlValuesSurviveTheFirstChain) {
    load_all();
    t_object *ob = host::create("vtest~");
    t_vanto *x = vanto(ob);
    auto *p = static_cast<probe *>(x->processor);
    p->gain = 0.8f;
    p->bias = 7.0f; // outside its range: kept all the same
    p->gate = 1.0f;
    host::dsp_begin();
    host::dsp_object(ob, 64, 48000);
    EXPECT_EQ(p->inits, 2);
    EXPECT_EQ(p->gain, 0.8f);
    EXPECT_EQ(p->bias, 7.0f);
    EXPECT_EQ(p->gate, 1.0f);
    host::dsp_begin();
    host::destroy(ob);
}

TEST(Init, WithoutRoomToSaveTheControlsTheyTakeTheirInitValues) {
    load_all();
    const Faults f = faults(vtest_plugin());
    t_object *ob = host::create("vtest~");
    t_vanto *x = vanto(ob);
    auto *p = static_cast<probe *>(x->processor);
    p->gain = 0.8f;
    f.arm(0); // the temporary array comes first
    host::dsp_begin();
    host::dsp_object(ob, 64, 48000);
    EXPECT_EQ(p->inits, 2);
    EXPECT_EQ(p->gain, 0.5f);
    EXPECT_NE(x->scratch, nullptr);
    host::dsp_begin();
    host::destroy(ob);
    f.reset();
}

TEST(Scratch, AFailedBufferLeavesTheObjectSilentForGood) {
    load_all();
    const Faults f = faults(vtest_plugin());
    // After the temporary array: Pd64's stages, then the first and the
    // second scratch buffer.
    for (int k = 1; k <= 2 + staging_allocations; k++) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        f.reset();
        const int blocks = f.live();
        t_object *ob = host::create("vtest~");
        t_vanto *x = vanto(ob);
        auto *p = static_cast<probe *>(x->processor);
        const int created = f.live();
        f.arm(k);
        host::dsp_begin();
        host::Signals *sig = host::dsp_object(ob, 64, 44100);
        EXPECT_EQ(x->scratch, nullptr);
        EXPECT_EQ(f.live(), created - 1) << "buffers and the scratch array released";
        ASSERT_EQ(host::chain().size(), 1u) << "the routine stays in the chain";
        for (int round = 0; round < 2; round++) {
            for (int i = 0; i < 2; i++) {
                fill(sig->in(i), sig->n, 1.0f);
                fill(sig->out(i), sig->n, 7.0f);
            }
            cpu::env_t flushes;
            {
                const fpenv::Modes off(0u, fpenv::both);
                host::tick();
                flushes = cpu::env_get() & fpenv::both;
            }
            EXPECT_EQ(flushes, 0u) << "modes untouched";
            // Silence, bit for bit, not what the vectors held before.
            for (int i = 0; i < 2; i++)
                for (int j = 0; j < sig->n; j++)
                    ASSERT_EQ(bits(as_float(sig->out(i)[j])), 0u) << "round " << round;
            EXPECT_EQ(p->computes, 0);
            // Later chains allocate nothing and stay silent.
            f.arm(-1);
            host::dsp_begin();
            sig = host::dsp_object(ob, 128, 44100);
            EXPECT_EQ(f.events(), 0);
        }
        host::dsp_begin();
        host::destroy(ob);
        EXPECT_EQ(f.live(), blocks);
    }
    f.reset();
}

TEST(Rebuild, LargerBlocksDuringAFadeKeepTheWeightsInRange) {
    load_all();
    struct Case {
        const char *cls;
        int n;
        int fade_blocks;
    };
    for (const Case &c : {Case{"vtest~", 4096, 1}, Case{"vtest~", 8192, 0},
                          Case{"tirovane~", 4096, 1}, Case{"tirovane~", 8192, 0}}) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.n));
        Rig r(c.cls, {}, 64, 44100);
        fill_ramp(r, 64, 0.0f);
        for (int b = 0; b < 4; b++)
            host::tick();
        r.switch_to(0);
        for (int b = 0; b < 18; b++)
            host::tick();
        ASSERT_EQ(r.x->sw.fade_left, 50);
        r.rebuild(c.n, 44100);
        ASSERT_EQ(r.x->sw.fade_blocks, c.fade_blocks);
        for (int i = 0; i < r.x->num_inputs; i++)
            for (int j = 0; j < c.n; j++)
                r.in(i)[j] = c.cls[0] == 't' ? (i ? 0.0f : 441.0f) : 1.0f;
        host::tick();
        EXPECT_EQ(r.x->sw.fade_left, 0);
        for (int i = 0; i < r.x->num_outputs; i++)
            for (int j = 0; j < c.n; j++) {
                const float v = as_float(r.out(i)[j]);
                ASSERT_FALSE(std::isnan(v));
                if (c.cls[0] == 'v') {
                    // Between the processed 0.5 and the dry 1.0.
                    ASSERT_GE(v, 0.5f);
                    ASSERT_LE(v, 1.0f);
                } else {
                    ASSERT_GE(v, 0.0f);
                    ASSERT_LT(v, 1.0f);
                }
            }
        if (c.fade_blocks == 0 && c.cls[0] == 'v') {
            EXPECT_EQ(r.out(0)[c.n - 1], 1.0f) << "switched at once to the dry input";
        }
        if (c.fade_blocks == 1 && c.cls[0] == 'v') {
            // 50 of 68 blocks left is less than the one block of the new
            // fade: it is over, not begun again at full weight.
            EXPECT_EQ(r.out(0)[0], 1.0f) << "the state entered at once";
        }
    }
}

// A chain rebuilt with another block size during a fade carries the fade
// on from the weight it had reached, in time. vtest~ with gain 0 and bias 1
// against a dry input of 0 outputs the weight of the processed state
// itself: f while fading out, 1 - f while fading in. That weight never
// turns back, and goes on from where it was, a step of at most one block
// of the new fade, for the blocks that it has left of it.
TEST(Rebuild, ABlockSizeChangeCarriesTheFadeOn) {
    load_all();
    const struct {
        int from, to; // block sizes
        int before;   // fading blocks in the first chain
    } rows[] = {
        {64, 1024, 32}, {1024, 64, 2},  {64, 256, 1},  {256, 64, 9}, {64, 4096, 30},
        {4096, 64, 0},  {64, 8192, 40}, {128, 64, 30}, {64, 64, 20}, {1024, 64, 0},
        {64, 1000, 67}, {1000, 63, 3},  {63, 64, 69},  {64, 63, 67},
    };
    for (const auto &row : rows)
        for (int active : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << row.from << " to " << row.to << " after "
                                              << row.before << (active ? ", in" : ", out"));
            Rig r("vtest~", {}, row.from, 44100);
            auto *p = static_cast<probe *>(r.x->processor);
            p->gain = 0;
            p->bias = 1;
            r.x->sw.active = !active;
            std::vector<float> out; // every sample from the switch on
            auto tick = [&](int n) {
                for (int i = 0; i < 2; i++)
                    fill(r.in(i), n, 0.0f);
                host::tick();
                out.insert(out.end(), r.out(0), r.out(0) + n);
            };
            tick(row.from);
            out.clear();
            host::send(r.ob, "active", {num(static_cast<float>(active))});
            const int old_blocks = r.x->sw.fade_blocks;
            ASSERT_GT(old_blocks, row.before);
            for (int b = 0; b < row.before; b++)
                tick(row.from);
            const std::size_t at = out.size();
            const float reached = fade_start(old_blocks, r.x->sw.fade_left, row.from).f;
            r.rebuild(row.to, 44100);
            const int new_blocks = r.x->sw.fade_blocks;
            long rest = 0;
            while (r.x->sw.fade_left > 0) {
                tick(row.to);
                rest += row.to;
                ASSERT_LT(rest, 1L << 20) << "the fade never ends";
            }
            tick(row.to);
            // The weight of the processed state, sample after sample.
            for (std::size_t j = 1; j < out.size(); j++) {
                if (active)
                    ASSERT_GE(out[j], out[j - 1]) << "sample " << j << " of the fade";
                else
                    ASSERT_LE(out[j], out[j - 1]) << "sample " << j << " of the fade";
            }
            EXPECT_EQ(out.back(), static_cast<float>(active)) << "the fade ended";
            // From the weight reached: the processed state's weight is f
            // fading out, 1 - f fading in.
            ASSERT_LT(at, out.size());
            auto weight = [&](float f) { return active ? 1.0f - f : f; };
            if (new_blocks > 0) {
                const int left = static_cast<int>(rest / row.to);
                const float f = fade_start(new_blocks, left, row.to).f;
                EXPECT_EQ(bits(out[at]), bits(weight(f))) << left << " blocks left";
                EXPECT_LE(f, reached);
                EXPECT_GT(f, reached - 1.0f / static_cast<float>(new_blocks));
            } else {
                EXPECT_EQ(rest, 0) << "a chain too coarse for a fade switches at once";
            }
        }
}

TEST(NoOutputs, AProcessorWithoutOutputsIsNeverComputed) {
    load_all();
    Rig r("vnull~", {}, 64, 48000);
    auto *h = static_cast<hollow *>(r.x->processor);
    EXPECT_EQ(h->inits, 2);
    ASSERT_EQ(host::chain().size(), 1u);
    host::tick();
    EXPECT_EQ(h->computes, 0);
    EXPECT_TRUE(errors().empty());
}

TEST(Inert, AFailedCreationTakesNoPartInTheChain) {
    load_all();
    const Faults f = faults(vtest_plugin());
    f.arm(0);
    t_object *ob = host::create("vtest~");
    f.reset();
    host::dsp_begin();
    host::dsp_object(ob, 64, 44100);
    EXPECT_TRUE(host::chain().empty());
    EXPECT_EQ(vanto(ob)->sample_rate, -1);
    host::destroy(ob);
}

// At load: results flushed, and operands where the processor can (early
// SSE processors cannot); at every block the build's bits (results only
// on Windows, where operands flushed at load may stay so).
const cpu::env_t at_load = fpenv::flush | (cpu::flush_in_supported() ? fpenv::flush_in : 0u);

TEST(FpMode, SetAtLoadAndAtEveryBlock) {
    for (Plugin &(*p)() : {tirovane_plugin, vtest_plugin, vnull_plugin}) {
        SCOPED_TRACE(p().cls);
        EXPECT_EQ(p().env_after_load & fpenv::both, at_load);
    }
    Rig r("tirovane~", {}, 64, 44100);
    cpu::env_t flushes;
    {
        const fpenv::Modes off(0u, fpenv::both);
        ASSERT_EQ(cpu::env_get() & fpenv::both, 0u) << "modes not cleared";
        host::tick();
        flushes = cpu::env_get() & fpenv::both;
    }
    EXPECT_EQ(flushes, fpmode_block_bits);
}

// A block tells which modes are off (on x86 without reading the
// register): any of them off, alone or together, is found and set, and
// nothing else changes (rounding, exception masks, a mode that was on), in
// every rounding mode and kind of block. On ARM the one bit is off or on.
// The status flags are left out: the arithmetic sets them.
TEST(FpMode, ABlockSetsWhicheverModeIsOffAndKeepsTheRest) {
    load_all();
    Rig r("tirovane~", {}, 64, 44100);
    for (int active : {1, 0}) {
        for (int k = 0; k < 4; k++) {
            for (cpu::env_t on : fpenv::flush_settings()) {
                SCOPED_TRACE("active " + std::to_string(active) + ", rounding " +
                             std::to_string(k) + ", on before " + std::to_string(on));
                r.x->sw.active = active;
                cpu::env_t before, after;
                {
                    const fpenv::Modes modes(fpenv::roundings[k] | on);
                    before = cpu::env_get();
                    host::tick();
                    after = cpu::env_get();
                }
                ASSERT_EQ(before & fpenv::managed, fpenv::roundings[k] | on);
                EXPECT_EQ(after & ~cpu::env_status,
                          (before | fpmode_block_bits) & ~cpu::env_status);
            }
        }
    }
}

} // namespace
