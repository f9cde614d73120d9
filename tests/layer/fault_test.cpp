// Allocation failures over a whole object life: every allocation the
// layer and the registry make, from creation through three chains to
// deletion, is failed in turn, and each must give the outcome of its site
// and leave nothing behind. The sweep counts the allocations first, so an
// allocation added without a site here fails it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"
#include "ui/PdUI.h"
#include "util/floatbits.h"

namespace {

using floatbits::bits;
using host::num;
using host::sym;

// Too long for a string's inline room: the registry's copy of it takes a
// heap block of its own.
const char long_name[] = "an-instance-name-longer-than-sso";

enum class Outcome {
    inert,    // creation failed: no processor, controls, label or arrays
    dropped,  // one control missing from the registry
    unnamed,  // one record without a name
    defaults, // controls at their init values after the chain's init
    silent,   // no scratch buffers: zeros from then on
};

struct Site {
    std::string name;
    Outcome outcome;
    int control; // for dropped and unnamed
    int chain;   // for defaults and silent: 0, 1 or 2
};

std::vector<Site> sites() {
    std::vector<Site> s = {{"label", Outcome::inert, -1, -1},
                           {"processor", Outcome::inert, -1, -1},
                           {"registry", Outcome::inert, -1, -1},
                           {"registry's copy of the name", Outcome::inert, -1, -1},
                           {"label grown by the name", Outcome::inert, -1, -1},
                           {"input array", Outcome::inert, -1, -1},
                           {"input records", Outcome::inert, -1, -1},
                           {"output array", Outcome::inert, -1, -1},
                           {"scratch array", Outcome::inert, -1, -1},
                           // The name and the first box outgrow the path's
                           // room; the later boxes fit in what it took.
                           {"registry path grown by the first box", Outcome::inert, -1, -1}};
    // Pd64's staging records follow the scratch array.
    if (staging_allocations)
        s.insert(s.begin() + 9, {"staging array", Outcome::inert, -1, -1});
    for (int c = 0; c < 7; c++) {
        s.push_back({"registry growth for control " + std::to_string(c), Outcome::dropped, c, -1});
        s.push_back({"name of control " + std::to_string(c), Outcome::unnamed, c, -1});
    }
    // The first two chains initialise for the host's rate (0, then 48000):
    // the temporary array for the control values comes before the buffers.
    for (int chain = 0; chain < 3; chain++) {
        if (chain < 2)
            s.push_back(
                {"temporary array, chain " + std::to_string(chain), Outcome::defaults, -1, chain});
        if (staging_allocations)
            s.push_back(
                {"staging buffer, chain " + std::to_string(chain), Outcome::silent, -1, chain});
        for (int i = 0; i < 2; i++)
            s.push_back({"scratch buffer " + std::to_string(i) + ", chain " + std::to_string(chain),
                         Outcome::silent, -1, chain});
    }
    return s;
}

const std::string paths[7] = {"/voice/gain", "/voice/Env/gate", "/voice/mute",  "/voice/pan",
                              "/voice/bias", "/meters/level",   "/meters/meter"};

// Values away from every control's init value (0.5 for gain, else 0).
void set_controls(probe *p) {
    p->gain = 0.8f;
    p->gate = 1;
    p->mute = 1;
    p->pan = -0.5f;
    p->bias = 2;
    p->level = 0.25f;
    p->meter = -0.25f;
}

std::vector<float> controls(const probe *p) {
    return {p->gain, p->gate, p->mute, p->pan, p->bias, p->level, p->meter};
}

const std::vector<float> init_values = {0.5f, 0, 0, 0, 0, 0, 0};

struct Chain {
    int n;
    float sr;
};
const Chain chains[3] = {{64, 0}, {128, 48000}, {256, 96000}};

void fill(host::Signals *sig, float in, float out) {
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < sig->n; j++) {
            sig->in(i)[j] = in;
            sig->out(i)[j] = out;
        }
}

// One object's life with the allocation of the given index failing (none
// for -1), checked against what that site is to give.
void life(const Faults &f, int k, const Site *site) {
    const int blocks = f.live(), probes = f.probes();
    host::clear();
    f.arm(k);
    t_object *ob = host::create("vtest~", {num(0), sym(long_name)});
    ASSERT_NE(ob, nullptr);
    t_vanto *x = vanto(ob);
    const host::Object *o = host::object(ob);
    const Outcome outcome = site ? site->outcome : Outcome::defaults;

    if (site && outcome == Outcome::inert) {
        expect_inert(ob);
        EXPECT_EQ(f.live(), blocks);
        EXPECT_EQ(f.probes(), probes);
        for (const Chain &c : chains) {
            host::dsp_begin();
            host::dsp_object(ob, c.n, c.sr);
            EXPECT_TRUE(host::chain().empty());
        }
        host::send(ob, "bang");
        host::send(ob, "gain", {num(1)});
        host::send(ob, "active", {num(0)});
        EXPECT_TRUE(host::messages().empty());
        EXPECT_TRUE(host::console().empty()) << "failures are silent";
        host::dsp_begin();
        host::destroy(ob);
        EXPECT_EQ(f.live(), blocks);
        EXPECT_EQ(f.probes(), probes);
        return;
    }

    ASSERT_NE(x->processor, nullptr);
    ASSERT_NE(x->controls, nullptr);
    auto *p = static_cast<probe *>(x->processor);
    EXPECT_EQ(o->inlets.size(), 3u);
    EXPECT_EQ(o->outlets.size(), 3u);
    std::vector<std::string> want_labels;
    for (int c = 0; c < 7; c++)
        want_labels.push_back("/" + std::string(long_name) + paths[c]);
    std::vector<std::string> got_labels;
    for (int i = 0; i < x->controls->count; i++) {
        const char *l = x->controls->elements[i].label;
        got_labels.push_back(l ? l : "(null)");
    }
    if (site && outcome == Outcome::dropped)
        want_labels.erase(want_labels.begin() + site->control);
    if (site && outcome == Outcome::unnamed)
        want_labels[static_cast<std::size_t>(site->control)] = "(null)";
    EXPECT_EQ(got_labels, want_labels);
    const int created = f.live();

    int inits = p->inits;
    bool silent = false;
    for (int chain = 0; chain < 3; chain++) {
        SCOPED_TRACE("chain " + std::to_string(chain));
        const bool here = site && site->chain == chain;
        set_controls(p);
        const std::vector<float> before = controls(p);
        host::dsp_begin();
        host::Signals *sig = host::dsp_object(ob, chains[chain].n, chains[chain].sr);
        ASSERT_EQ(host::chain().size(), 1u) << "the routine stays in the chain";
        if (chain < 2) {
            EXPECT_EQ(p->inits, ++inits) << "initialised for the host's rate";
            EXPECT_EQ(p->last_rate, static_cast<int>(chains[chain].sr));
        } else {
            EXPECT_EQ(p->inits, inits) << "the rate was fixed by the chain before";
        }
        if (here && outcome == Outcome::defaults) {
            EXPECT_EQ(controls(p), init_values);
        } else if (chain < 2) {
            // Only the values of recorded controls are kept.
            std::vector<float> want = before;
            if (site && outcome == Outcome::dropped)
                want[static_cast<std::size_t>(site->control)] =
                    init_values[static_cast<std::size_t>(site->control)];
            EXPECT_EQ(controls(p), want) << "the values survive the init";
        }
        if (here && outcome == Outcome::silent) {
            silent = true;
            EXPECT_EQ(x->scratch, nullptr);
            EXPECT_EQ(f.live(), created - 1) << "buffers and the scratch array released";
        }
        if (silent) {
            const int computes = p->computes;
            for (int b = 0; b < 3; b++) {
                fill(sig, 1.0f, 7.0f);
                host::tick();
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < sig->n; j++)
                        ASSERT_EQ(bits(as_float(sig->out(i)[j])), 0u) << "block " << b;
            }
            EXPECT_EQ(p->computes, computes);
            continue;
        }
        ASSERT_NE(x->scratch, nullptr);
        // Processing goes on: processed (0.5), then bypassed (the input,
        // 1), then in the middle of a fade begun in the chain before.
        p->gain = 0.5f;
        p->bias = 0;
        fill(sig, 1.0f, 7.0f);
        host::tick();
        for (int i = 0; i < 2; i++) {
            const float v = as_float(sig->out(i)[sig->n - 1]);
            if (chain == 0)
                EXPECT_EQ(v, 0.5f);
            else if (chain == 1)
                EXPECT_EQ(v, 1.0f);
            else
                EXPECT_TRUE(v > 0.5f && v < 1.0f) << v;
        }
        host::send(ob, "active", {num(chain % 2 ? 1.0f : 0.0f)});
        host::tick();
        host::tick();
        // No fade at a host rate of 0; the last chain comes in mid-fade.
        EXPECT_EQ(x->sw.fade_left > 0, chain > 0) << x->sw.fade_left;
    }
    EXPECT_TRUE(errors().empty()) << "failures are silent";
    host::dsp_begin();
    host::destroy(ob);
    EXPECT_EQ(f.live(), blocks) << "every block released";
    EXPECT_EQ(f.probes(), probes);
}

TEST(Faults, EveryAllocationOfALifeGivesTheOutcomeOfItsSite) {
    const Faults f = faults(vtest_plugin());
    f.reset();
    const std::vector<Site> all = sites();
    {
        SCOPED_TRACE("no failure");
        life(f, -1, nullptr);
    }
    ASSERT_EQ(f.events(), static_cast<int>(all.size()))
        << "an allocation without a site in this test";
    for (int k = 0; k < static_cast<int>(all.size()); k++) {
        SCOPED_TRACE("allocation " + std::to_string(k) + ": " +
                     all[static_cast<std::size_t>(k)].name);
        life(f, k, &all[static_cast<std::size_t>(k)]);
        EXPECT_GT(f.events(), k) << "the failing allocation was never reached";
    }
    f.reset();
}

TEST(Faults, StringsAreAllocationsOnlyWhenTheyOutgrowTheirRoom) {
    const Faults f = faults(vtest_plugin());
    f.reset();
    const int blocks = f.live(), probes = f.probes();
    int events[2];
    const char *names[2] = {"left", long_name};
    for (int i = 0; i < 2; i++) {
        f.arm(-1);
        t_object *ob = host::create("vtest~", {sym(names[i])});
        events[i] = f.events();
        host::destroy(ob);
    }
    // The registry's copy of the name, the label and the first box path.
    EXPECT_EQ(events[1], events[0] + 3);
    EXPECT_EQ(f.live(), blocks);
    EXPECT_EQ(f.probes(), probes);
    f.reset();
}

} // namespace
