// The console's answers to [phasor~] habits, where a Pd from 0.54 on lets
// the object see them: a signal into the left inlet, said at DSP start,
// and a number into the reset before any -1, said once after the block
// that saw it. Correct patches hear nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"

namespace {

// Before any plug-in loads: the version is read at setup.
const bool pd056 = (host::set_version(0, 56, 5), true);

const int n = 64;

const std::string left_tirovane = "[vanto] tirovane~: the left inlet's signal is not used. "
                                  "The frequency goes into the middle inlet.";
const std::string habit_tirovane =
    "[vanto] tirovane~: the right inlet is a reset, not a phase as [phasor~]'s is.\n"
    "The ramp stays at 0 while it is -1; [-1, 0 0 1( into [vline~] resets it once (the help's "
    "[pd reset]).";

// The error lines said by the given object.
std::vector<std::string> said(const t_object *ob) {
    std::vector<std::string> out;
    for (const host::Line &l : host::console())
        if (l.error && l.source == ob)
            out.push_back(l.text);
    return out;
}

TEST(Hints, ASignalIntoTheLeftInletIsToldOncePerObjectAtDspStart) {
    load_all();
    const struct {
        const char *cls;
        bool connected;
        std::vector<std::string> lines;
    } cases[] = {
        {"tirovane~", true, {left_tirovane}},
        {"tirovane~", false, {}},
        {"vtest~",
         true,
         {"[vanto] vtest~: the left inlet's signal is not used. Its signals go into the middle "
          "and the right inlet."}},
        // Without outputs the leftmost inlet is always a vector: Pd does
        // not tell.
        {"vnull~", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << (c.connected ? ", connected" : ""));
        host::clear();
        t_object *ob = host::create(c.cls);
        host::connect_left(c.connected);
        for (int chain = 0; chain < 3; chain++) {
            host::dsp_begin();
            host::dsp_object_mc(ob, n, 44100, {});
            host::tick();
        }
        host::connect_left(false);
        EXPECT_EQ(said(ob), c.lines);
        host::dsp_begin();
        host::destroy(ob);
    }
}

// The reset handed as its number, block after block: the numbers it holds
// (the first as the chain is built), and whether the hint comes.
TEST(Hints, AResetNumberBeforeAnyMinusOneIsToldOnce) {
    tirovane_plugin();
    const struct {
        const char *why;
        std::vector<float> resets;
        bool told;
    } cases[] = {
        {"[phasor~]'s phase", {0, 0.25f}, true},
        {"a phase, then more", {0, 0.25f, 0.5f, -1, 0.3f, 0.7f}, true},
        {"hold, then let go", {0, -1, 0}, false},
        {"hold, then another number", {0, -1, 0.25f}, false},
        {"held from the start", {-1, 0.25f}, false},
        {"no change", {0, 0, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host::clear();
        t_object *ob = host::create("tirovane~");
        host::dsp_begin();
        host::Signals *sig = host::dsp_object_mc(ob, n, 44100, {1, host::number});
        for (float r : c.resets) {
            sig->held(1) = as_sample(r);
            for (int j = 0; j < n; j++)
                sig->in(0)[j] = as_sample(440);
            const std::size_t before = said(ob).size();
            host::tick();
            EXPECT_EQ(said(ob).size(), before) << "said in the block";
            host::run_clocks();
        }
        EXPECT_EQ(said(ob),
                  c.told ? std::vector<std::string>{habit_tirovane} : std::vector<std::string>{});
        host::dsp_begin();
        host::destroy(ob);
    }
}

// Only where the object sees the reset's number: not through a signal,
// and not for the frequency.
TEST(Hints, NoResetHintWithoutTheResetsNumber) {
    tirovane_plugin();
    const struct {
        const char *why;
        std::vector<int> chans;
    } cases[] = {{"the reset a signal", {1, 1}}, {"the frequency a number", {host::number, 1}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host::clear();
        t_object *ob = host::create("tirovane~");
        host::dsp_begin();
        host::Signals *sig = host::dsp_object_mc(ob, n, 44100, c.chans);
        for (float v : {0.0f, 0.25f, 0.5f}) {
            for (int i = 0; i < 2; i++) {
                if (c.chans[static_cast<std::size_t>(i)] == host::number)
                    sig->held(i) = as_sample(i == 0 ? 440 + v : v);
                else
                    for (int j = 0; j < n; j++)
                        sig->in(i)[j] = as_sample(i == 0 ? 440 : v);
            }
            host::tick();
            host::run_clocks();
        }
        EXPECT_TRUE(said(ob).empty());
        host::dsp_begin();
        host::destroy(ob);
    }
}

} // namespace
