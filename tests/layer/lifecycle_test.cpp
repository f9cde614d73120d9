// Loading, creation and teardown of objects, for tirovane~ and for the
// layer around the test processors.
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "processor/tirovane.h"
#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"
#include "ui/PdUI.h"

namespace {

using host::num;
using host::sym;

// Holds the accessor function, not its result, so a row asks for its plug-in when its turn in the
// loop comes and not while the table is built.
struct LoadCase {
    Plugin &(*plugin)();
    const char *announcement;
};

TEST(Load, AnnouncesOnceAndRegistersTheClass) {
    const LoadCase cases[] = {
        {tirovane_plugin, "[vanto] tirovane~: 2 inputs, 1 outputs"},
        {vtest_plugin, "[vanto] vtest~: 2 inputs, 2 outputs"},
        {vnull_plugin, "[vanto] vnull~: 0 inputs, 0 outputs"},
    };
    for (const LoadCase &c : cases) {
        const Plugin &p = c.plugin();
        SCOPED_TRACE(p.cls);
        // One line in total, and an ordinary post rather than an error. The count is asserted
        // first because the next two checks index element 0.
        ASSERT_EQ(p.load_lines.size(), 1u);
        EXPECT_FALSE(p.load_lines[0].error);
        EXPECT_EQ(p.load_lines[0].text, c.announcement);

        const host::Class *cls = host::find_class(p.cls);
        ASSERT_NE(cls, nullptr);
        // The three classes share one object struct, so the size does not depend on the processor
        // behind it.
        EXPECT_EQ(cls->size, sizeof(t_vanto));
        EXPECT_EQ(cls->flags, CLASS_DEFAULT);
        // A_GIMME alone hands the maker the whole argument list unsorted, which lets the creation
        // rows below mix numbers, symbols and other atoms in any order.
        EXPECT_EQ(cls->args, std::vector<t_atomtype>{A_GIMME});
        EXPECT_NE(cls->maker, nullptr);
        EXPECT_NE(cls->freer, nullptr);
        EXPECT_NE(cls->anything, nullptr);
        // Two named methods and no more: other selectors have to reach the catch-all handler,
        // where they are matched against control paths. A further method would take its selector
        // away from a control of the same name.
        ASSERT_EQ(cls->methods.size(), 2u);
        // No message satisfies A_CANT: only the chain set-up reaches "dsp".
        const host::Method *dsp = cls->method("dsp");
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(dsp->args, std::vector<t_atomtype>{A_CANT});
        const host::Method *signal = cls->method("signal");
        ASSERT_NE(signal, nullptr);
        EXPECT_TRUE(signal->args.empty());
        // Pd takes the leftmost inlet as a signal inlet when the class has a "signal" method. Its
        // presence is what counts, so the empty nullfn will do.
        EXPECT_EQ(signal->fn, reinterpret_cast<t_method>(nullfn));
    }
}

// Changes the type tag and leaves the value in place. In the row with skipped atom types the
// A_DOLLAR atom still carries 3, so a parser that ignored the tag would end at rate 3 instead of
// 48000.
t_atom typed(t_atomtype type, t_atom a) {
    a.a_type = type;
    return a;
}

struct CreateCase {
    const char *name;
    std::vector<t_atom> args;
    // The number as converted to int, kept even when it is no usable rate: -1 without a number, 0
    // for 0.5, -5 for -5.
    int sample_rate;
    // The rate the processor is started with: sample_rate if that is above 0, otherwise 44100.
    int init_rate;
    // Whole blocks of 64 samples in a tenth of a second at init_rate, rounded down: 44100 / 640 is
    // 68.9 and gives 68, 640 gives 1, and 639 gives 0.
    int fade_blocks;
    // The class name, followed by a space and the instance name if there is one; console lines
    // begin with it.
    const char *label;
    // The last symbol among the arguments, unchanged, or empty without one. Numbers and symbols
    // are picked independently, so their order relative to each other does not matter.
    const char *instance;
};

TEST(Create, CreationArguments) {
    // Called for its effect: the class has to be registered before host::create looks it up by
    // name.
    tirovane_plugin();
    const float inf = std::numeric_limits<float>::infinity();
    const CreateCase cases[] = {
        {"none", {}, -1, 44100, 68, "tirovane~", ""},
        {"48000", {num(48000)}, 48000, 48000, 75, "tirovane~", ""},
        {"22050", {num(22050)}, 22050, 22050, 34, "tirovane~", ""},
        {"96000", {num(96000)}, 96000, 96000, 150, "tirovane~", ""},
        {"44100", {num(44100)}, 44100, 44100, 68, "tirovane~", ""},
        {"639", {num(639)}, 639, 639, 0, "tirovane~", ""},
        {"640", {num(640)}, 640, 640, 1, "tirovane~", ""},
        {"48000.9", {num(48000.9f)}, 48000, 48000, 75, "tirovane~", ""},
        {"0.5", {num(0.5f)}, 0, 44100, 68, "tirovane~", ""},
        {"0", {num(0)}, 0, 44100, 68, "tirovane~", ""},
        {"-0", {num(-0.0f)}, 0, 44100, 68, "tirovane~", ""},
        {"-5", {num(-5)}, -5, 44100, 68, "tirovane~", ""},
        // The whole-number part, saturated to the int range, NaN as 0: a
        // rate of 2^31 or more is the largest int (3355443 blocks of 64 in
        // a tenth of a second at 2^31 Hz, the int as a float).
        {"largest float below 2^31",
         {num(2147483520.0f)},
         2147483520,
         2147483520,
         3355443,
         "tirovane~",
         ""},
        {"2^31", {num(2147483648.0f)}, INT_MAX, INT_MAX, 3355443, "tirovane~", ""},
        {"3e9", {num(3e9f)}, INT_MAX, INT_MAX, 3355443, "tirovane~", ""},
        {"1e10", {num(1e10f)}, INT_MAX, INT_MAX, 3355443, "tirovane~", ""},
        {"inf", {num(inf)}, INT_MAX, INT_MAX, 3355443, "tirovane~", ""},
        {"-2^31", {num(-2147483648.0f)}, INT_MIN, 44100, 68, "tirovane~", ""},
        {"-1e10", {num(-1e10f)}, INT_MIN, 44100, 68, "tirovane~", ""},
        {"-inf", {num(-inf)}, INT_MIN, 44100, 68, "tirovane~", ""},
        {"nan", {num(std::nanf(""))}, 0, 44100, 68, "tirovane~", ""},
        {"-nan", {num(-std::nanf(""))}, 0, 44100, 68, "tirovane~", ""},
        {"symbol", {sym("left")}, -1, 44100, 68, "tirovane~ left", "left"},
        {"rate and symbol", {num(48000), sym("left")}, 48000, 48000, 75, "tirovane~ left", "left"},
        {"last of each counts",
         {sym("a"), num(22050), sym("b"), num(96000)},
         96000,
         96000,
         150,
         "tirovane~ b",
         "b"},
        {"symbol between numbers",
         {num(96000), sym("a"), num(22050)},
         22050,
         22050,
         34,
         "tirovane~ a",
         "a"},
        {"name kept as given", {sym("/x//y/")}, -1, 44100, 68, "tirovane~ /x//y/", "/x//y/"},
        {"default-typed atoms",
         {typed(A_DEFFLOAT, num(48000)), typed(A_DEFSYM, sym("d"))},
         48000,
         48000,
         75,
         "tirovane~ d",
         "d"},
        {"other atom types skipped",
         {num(48000), typed(A_SEMI, num(22050)), typed(A_COMMA, num(1)), typed(A_DOLLAR, num(3))},
         48000,
         48000,
         75,
         "tirovane~",
         ""},
    };
    for (const CreateCase &c : cases) {
        SCOPED_TRACE(c.name);
        t_object *ob = host::create("tirovane~", c.args);
        ASSERT_NE(ob, nullptr);
        t_vanto *x = vanto(ob);
        ASSERT_NE(x->processor, nullptr);
        auto *phasor = static_cast<tirovane *>(x->processor);
        EXPECT_EQ(x->sample_rate, c.sample_rate);
        EXPECT_EQ(phasor->given_rate, c.init_rate);
        EXPECT_EQ(x->sw.fade_blocks, c.fade_blocks);
        ASSERT_NE(x->label, nullptr);
        EXPECT_EQ(*x->label, c.label);
        ASSERT_NE(x->controls, nullptr);
        // The processor opened and closed its box: the path is the name again.
        EXPECT_EQ(x->controls->path, c.instance);
        // The registry exists even for a processor that declares no controls, so message handling
        // finds an empty table and not a null pointer.
        EXPECT_EQ(x->controls->count, 0);
        EXPECT_EQ(x->sw.active, 1);
        // A new object starts switched on and settled. The fade runs after a switch, not at
        // creation, whatever fade_blocks came out as.
        EXPECT_EQ(x->sw.fade_left, 0);
        host::destroy(ob);
    }
}

// Pd places inlets and outlets in the order they are made, so this order is part of the interface:
// saved patches connect by index. The control outlet comes first and is outlet 0, the index the
// message tests expect replies on.
TEST(Create, InletsThenControlOutletThenSignalOutlets) {
    tirovane_plugin();
    vtest_plugin();
    vnull_plugin();
    struct Shape {
        const char *cls;
        int inputs, outputs;
    };
    for (const Shape &s :
         {Shape{"tirovane~", 2, 1}, Shape{"vtest~", 2, 2}, Shape{"vnull~", 0, 0}}) {
        SCOPED_TRACE(s.cls);
        t_object *ob = host::create(s.cls);
        ASSERT_NE(ob, nullptr);
        t_vanto *x = vanto(ob);
        const host::Object *o = host::object(ob);
        EXPECT_EQ(x->num_inputs, s.inputs);
        EXPECT_EQ(x->num_outputs, s.outputs);

        // For tirovane~ this is inlet, inlet, outlet, outlet. The leftmost inlet comes with the
        // object and is not made, which is why o->inlets below holds one more than num_inputs.
        std::vector<std::string> made(static_cast<std::size_t>(s.inputs), "inlet");
        made.insert(made.end(), static_cast<std::size_t>(1 + s.outputs), "outlet");
        EXPECT_EQ(o->made, made);

        ASSERT_EQ(o->inlets.size(), static_cast<std::size_t>(1 + s.inputs));
        EXPECT_TRUE(o->inlets[0].signal);
        for (int i = 1; i <= s.inputs; i++) {
            EXPECT_TRUE(o->inlets[i].signal);
            // An added inlet forwards "signal" to "signal" on the object itself, which is how Pd
            // marks it as a signal inlet.
            EXPECT_EQ(o->inlets[i].dest, &ob->ob_pd);
            EXPECT_EQ(o->inlets[i].s1, "signal");
            EXPECT_EQ(o->inlets[i].s2, "signal");
        }
        ASSERT_EQ(o->outlets.size(), static_cast<std::size_t>(1 + s.outputs));
        EXPECT_FALSE(o->outlets[0].signal);
        for (int i = 1; i <= s.outputs; i++)
            EXPECT_TRUE(o->outlets[i].signal);
        EXPECT_NE(x->ctl_outlet, nullptr);

        // An array is allocated just when it has entries: vnull~ keeps all three pointers null,
        // and that is why its creation makes fewer allocations in the failure test below.
        EXPECT_EQ(x->in_vecs != nullptr, s.inputs > 0);
        EXPECT_EQ(x->out_vecs != nullptr, s.outputs > 0);
        ASSERT_EQ(x->scratch != nullptr, s.outputs > 0);
        // The array is there but its buffers are not yet. The Dsp test below reads the same null
        // as the sign that no chain set-up took place.
        for (int i = 0; i < s.outputs; i++)
            EXPECT_EQ(x->scratch[i], nullptr);
        host::destroy(ob);
    }
}

TEST(Create, ControlsDeclaredUnderTheInstanceName) {
    vtest_plugin();
    t_object *ob = host::create("vtest~", {sym("left")});
    t_vanto *x = vanto(ob);
    // In order of declaration, which is also the order of the table. The instance name becomes the
    // first level of the path.
    const char *paths[] = {"/left/voice/gain",  "/left/voice/Env/gate", "/left/voice/mute",
                           "/left/voice/pan",   "/left/voice/bias",     "/left/meters/level",
                           "/left/meters/meter"};
    ASSERT_EQ(x->controls->count, 7);
    for (int i = 0; i < 7; i++)
        EXPECT_STREQ(x->controls->elements[i].label, paths[i]);
    auto *p = static_cast<probe *>(x->processor);
    EXPECT_EQ(p->inits, 1);
    EXPECT_EQ(p->last_rate, 44100);
    // The registry points straight at the processor's member, so a number written through it takes
    // effect without a call, and the pointer is valid no longer than the processor.
    EXPECT_EQ(x->controls->elements[0].value_ptr, &p->gain);
    EXPECT_EQ(*x->label, "vtest~ left");
    host::destroy(ob);
}

TEST(Teardown, ReleasesEverything) {
    const Faults f = faults(vtest_plugin());
    f.reset();
    // Baselines rather than zero, so the test holds whatever the plug-in already keeps allocated.
    const int blocks = f.live(), probes = f.probes();
    for (const std::vector<t_atom> &args :
         {std::vector<t_atom>{}, {num(48000)}, {sym("left")}, {num(0), sym("x")}}) {
        t_object *ob = host::create("vtest~", args);
        // Shows that the counter sees this object's memory; without it the equality after destroy
        // could hold for a counter that never moves.
        EXPECT_GT(f.live(), blocks);
        EXPECT_EQ(f.probes(), probes + 1);
        host::destroy(ob);
        EXPECT_EQ(f.live(), blocks);
        EXPECT_EQ(f.probes(), probes);
    }
}

// Fails each allocation of a creation in turn: the label, the processor,
// the registry and the arrays leave an inert object; a registry record
// only loses its control or its name.
void fail_each_allocation(const Plugin &plugin, int critical, int controls) {
    const Faults f = faults(plugin);
    f.reset();
    const int blocks = f.live(), probes = f.probes();
    // A trial run with the same arguments as the loop counts the allocations, so that index k
    // means the same step in both.
    t_object *whole = host::create(plugin.cls, {sym("left")});
    const int events = f.events();
    host::destroy(whole);
    // For vtest~ without staging records this is 7 + 2 * 7 = 21: indices 0 to 6 are critical, 7 to
    // 20 belong to the controls.
    ASSERT_EQ(events, critical + 2 * controls);

    for (int k = 0; k < events; k++) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        f.arm(k);
        host::clear();
        t_object *ob = host::create(plugin.cls, {sym("left")});
        // A failed allocation does not make creation return null: the box stays in the patch,
        // without a processor if the step was critical.
        ASSERT_NE(ob, nullptr);
        t_vanto *x = vanto(ob);
        const host::Object *o = host::object(ob);
        if (k < critical) {
            expect_inert(ob);
            // Back at the baseline before destroy: creation itself gives back what it had obtained
            // when a later step failed.
            EXPECT_EQ(f.live(), blocks);
            EXPECT_EQ(f.probes(), probes);
        } else {
            ASSERT_NE(x->processor, nullptr);
            // Each control makes two allocations: its table slot, then its name.
            const bool slot = (k - critical) % 2 == 0;
            // With critical at 7, k = 7 loses the first control's slot: 6 records, all named. k =
            // 8 loses its name: 7 records, one of them unnamed.
            EXPECT_EQ(x->controls->count, slot ? controls - 1 : controls);
            int unnamed = 0;
            for (int i = 0; i < x->controls->count; i++)
                unnamed += x->controls->elements[i].label == nullptr;
            EXPECT_EQ(unnamed, slot ? 0 : 1);
            EXPECT_EQ(o->inlets.size(), static_cast<std::size_t>(1 + x->num_inputs));
        }
        // Failures are silent.
        EXPECT_TRUE(host::console().empty());
        // Destroying an inert object must release nothing a second time, so the counters have to
        // stay at the baseline here too.
        host::destroy(ob);
        EXPECT_EQ(f.live(), blocks);
        EXPECT_EQ(f.probes(), probes);
    }
    // The plug-in stays loaded for later tests, so the armed failure must not outlive this helper.
    f.reset();
}

TEST(CreateFailure, EachAllocationWithInputsAndOutputs) {
    // label, processor, registry, input array and records, output and
    // scratch arrays (and Pd64's staging records)
    fail_each_allocation(vtest_plugin(), 7 + staging_allocations, 7);
}

TEST(CreateFailure, EachAllocationWithoutInputsOrOutputs) {
    // label, processor, registry: no arrays are needed
    fail_each_allocation(vnull_plugin(), 3, 0);
}

TEST(Dsp, PatchMessageNeverReachesTheChainSetUp) {
    tirovane_plugin();
    t_object *ob = host::create("tirovane~");
    // Starts from an empty chain and, with the next line, an empty console, so what is found
    // afterwards comes from the message alone.
    host::dsp_begin();
    host::clear();
    host::send(ob, "dsp");
    EXPECT_TRUE(host::chain().empty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(vanto(ob)->scratch[0], nullptr);
    host::destroy(ob);
}

} // namespace
