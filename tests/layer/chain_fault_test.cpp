// Allocation failures in each kind of chain that Pd 0.54 and later build:
// inputs handed as numbers, several channels, both at once, and (in Pd64)
// the float stages, with processors that offer the route on double
// vectors (which takes no allocation of its own) and without. Every
// allocation of the chain's set-up is failed in turn; each must give the
// outcome of its site, in that chain and in the next one, and leave
// nothing behind. The sweep counts the allocations first, so an
// allocation added without a site here fails it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"
#include "util/floatbits.h"

namespace {

using floatbits::bits;

// Before any plug-in loads: the version is read at setup.
const bool pd056 = (host::set_version(0, 56, 5), true);

const int n = 64;
// Too long for a string's inline room: each channel's registry copies it
// into a heap block of its own, and its paths outgrow their room.
const char long_name[] = "an-instance-name-longer-than-sso";
const int blocks = 6;

enum class Outcome {
    silent,   // zeros on every output channel, from then on
    computes, // the outputs of a chain without the failure
};

struct Site {
    std::string name;
    Outcome outcome;
};

struct Kind {
    const char *name;
    std::vector<int> chans; // per input, as host::dsp_object_mc takes them
};

const Kind kinds[] = {
    {"both inputs numbers", {host::number, host::number}},
    {"a vector and a number", {1, host::number}},
    {"three channels", {3, 2}},
    {"three channels and a number", {3, host::number}},
};

int channels(const Kind &k) {
    int c = 1;
    for (int w : k.chans)
        c = w > c ? w : c;
    return c;
}

bool has_number(const Kind &k) {
    for (int w : k.chans)
        if (w == host::number)
            return true;
    return false;
}

// The allocations of the chain's set-up, in the order the layer makes
// them: room for the channels' vectors and the channels themselves (a
// processor and a registry each, which allocates as a new object's
// does), the vectors of the numbers, Pd64's stages, and a scratch
// buffer per output and channel.
std::vector<Site> sites(const Kind &k) {
    std::vector<Site> s;
    const int nchans = channels(k);
    if (nchans > 1) {
        for (const char *room : {"input", "output", "scratch", "channel"})
            s.push_back({std::string(room) + " array grown", Outcome::silent});
        for (int c = 1; c < nchans; c++) {
            const std::string ch = " of channel " + std::to_string(c);
            s.push_back({"processor" + ch, Outcome::silent});
            s.push_back({"registry" + ch, Outcome::silent});
            s.push_back({"registry's copy of the name" + ch, Outcome::silent});
            s.push_back({"registry path grown by the first box" + ch, Outcome::silent});
            // A control the registry cannot record is one that the
            // channel's messages cannot reach; it computes all the same.
            for (int i = 0; i < 7; i++) {
                s.push_back(
                    {"registry growth for control " + std::to_string(i) + ch, Outcome::computes});
                s.push_back({"name of control " + std::to_string(i) + ch, Outcome::computes});
            }
        }
    }
    if (has_number(k))
        s.push_back({"vectors of the numbers", Outcome::silent});
    if (staging_allocations)
        s.push_back({"stages", Outcome::silent});
    for (int i = 0; i < 2 * nchans; i++)
        s.push_back({"scratch buffer " + std::to_string(i), Outcome::silent});
    return s;
}

// The inputs of block b: numbers that change every other block (so that
// their vectors are refilled), and vectors with a ramp per channel.
void feed(host::Signals *sig, const Kind &k, int b) {
    for (int i = 0; i < 2; i++) {
        const int w = k.chans[static_cast<std::size_t>(i)];
        if (w == host::number) {
            sig->held(i) = as_sample(static_cast<float>(i + 1) + static_cast<float>(b / 2));
            continue;
        }
        for (int c = 0; c < w; c++)
            for (int j = 0; j < n; j++)
                sig->in(i, c)[j] =
                    as_sample(static_cast<float>(10 * i + c) + static_cast<float>(j) * 0.125f);
    }
    // What an output vector holds before the block: not silence.
    for (int i = 0; i < 2; i++)
        for (int c = 0; c < sig->out_chans(i); c++)
            for (int j = 0; j < n; j++)
                sig->out(i, c)[j] = as_sample(7.0f);
}

// Every output sample of a chain's blocks, as bits.
using Outputs = std::vector<unsigned>;

// Builds the chain with allocation k failing (none for -1), then runs it
// and a second chain of the same kind; the outputs of both. Tells the
// allocations of the first chain, and whether it took the route on
// double vectors (Pd64).
Outputs chain_life(const Faults &f, const Kind &k, int fail, int *events, bool *routed) {
    t_object *ob = host::create("vtest~", {host::num(44100), host::sym(long_name)});
    EXPECT_NE(ob, nullptr);
    Outputs out;
    for (int chain = 0; chain < 2; chain++) {
        f.arm(chain == 0 ? fail : -1);
        host::dsp_begin();
        host::Signals *sig = host::dsp_object_mc(ob, n, 44100, k.chans);
        if (chain == 0 && events)
            *events = f.events();
#if PD_FLOATSIZE == 64
        if (chain == 0 && routed)
            *routed = vanto(ob)->wide.route != nullptr;
#else
        (void)routed;
#endif
        f.arm(-1);
        for (int b = 0; b < blocks; b++) {
            feed(sig, k, b);
            host::tick();
            for (int i = 0; i < 2; i++)
                for (int c = 0; c < sig->out_chans(i); c++)
                    for (int j = 0; j < n; j++)
                        out.push_back(bits(as_float(sig->out(i, c)[j])));
        }
    }
    host::dsp_begin();
    host::destroy(ob);
    return out;
}

bool silent(const Outputs &r) {
    for (unsigned v : r)
        if (v != 0)
            return false;
    return true;
}

// Every allocation of one kind of chain failed in turn, its probes
// offering the route or not.
void sweep(const Faults &f, const Kind &k, bool wide) {
    f.reset();
    const int live = f.live(), probes = f.probes();
    int events = 0;
    bool routed = false;
    const Outputs clean = chain_life(f, k, -1, &events, &routed);
    ASSERT_FALSE(silent(clean));
    EXPECT_EQ(routed, wide) << "the route where it is offered";
    const std::vector<Site> all = sites(k);
    ASSERT_EQ(events, static_cast<int>(all.size()))
        << "an allocation of the chain without a site in this test";
    for (int i = 0; i < static_cast<int>(all.size()); i++) {
        const Site &site = all[static_cast<std::size_t>(i)];
        SCOPED_TRACE("allocation " + std::to_string(i) + ": " + site.name);
        host::clear();
        const Outputs got = chain_life(f, k, i, nullptr, nullptr);
        if (site.outcome == Outcome::silent) {
            // A silent chain may give its outlet fewer channels: the
            // ones it could not make.
            EXPECT_TRUE(silent(got)) << "not silent";
        } else {
            EXPECT_TRUE(got == clean) << "not the outputs of a chain without the failure";
        }
        EXPECT_TRUE(errors().empty()) << "failures are silent";
        EXPECT_EQ(f.live(), live) << "every block released";
        EXPECT_EQ(f.probes(), probes);
    }
}

TEST(ChainFaults, EveryAllocationOfEachKindOfChainGivesTheOutcomeOfItsSite) {
    const Faults f = faults(vtest_plugin());
    const auto offer =
        reinterpret_cast<void (*)(int)>(host::symbol(VTEST_PLUGIN, "probe_offer_wide"));
    ASSERT_NE(offer, nullptr);
    // (A 32-bit Pd's probes never offer it.)
    for (const bool wide : {false, true}) {
        if (wide && PD_FLOATSIZE != 64)
            break;
        offer(wide);
        for (const Kind &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (wide ? ", the route offered" : ""));
            sweep(f, k, wide);
        }
    }
    offer(0);
    f.reset();
}

} // namespace
