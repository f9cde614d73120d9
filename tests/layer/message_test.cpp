// The message interface: listing controls, reading and setting them by
// path, and switching processing with "active".
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"
#include "ui/PdUI.h"

namespace {

using host::num;
using host::sym;
using host::Value;

// Builders for expected reply arguments; the member that does not belong to the type stays at 0 or
// empty.
Value f(t_float v) { return {A_FLOAT, v, ""}; }
Value s(const char *v) { return {A_SYMBOL, 0, v}; }

struct Out {
    std::string selector;
    std::vector<Value> args;
};

// What one message produced: the replies on the control outlet and the
// console lines.
struct Reply {
    std::vector<Out> out;
    std::vector<host::Line> lines;
};

// Clears the host's records first, so the result belongs to this message alone. The replies and
// lines are copied out, and a Reply stays usable after the next send. Sender and outlet are
// checked here for all tests.
Reply send(t_object *ob, const std::string &selector, const std::vector<t_atom> &args = {}) {
    host::clear();
    host::send(ob, selector, args);
    Reply r;
    for (const host::Message &m : host::messages()) {
        EXPECT_EQ(m.from, ob);
        EXPECT_EQ(m.outlet, 0) << "replies leave by the control outlet";
        r.out.push_back({m.selector, m.args});
    }
    r.lines = host::console();
    return r;
}

void expect_out(const Reply &r, const std::vector<Out> &want) {
    // Stops this helper before it indexes past the shorter list. The comparison goes by position,
    // so the order of replies is tested as well as their content.
    ASSERT_EQ(r.out.size(), want.size());
    for (std::size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(r.out[i].selector, want[i].selector) << "reply " << i;
        EXPECT_EQ(r.out[i].args, want[i].args) << "reply " << i << " " << want[i].selector;
    }
}

// An object of the test plug-in made with the given control layout.
struct Probe {
    // The object owns the other two: x and p point into it and end with the destroy call in the
    // destructor.
    t_object *ob;
    t_vanto *x;
    probe *p;
    // Layout 0 has the seven usual controls. Layout 1 has /a/gain, /b/gain, /active and a ghost
    // without a variable, layout 2 an "active" without a variable, and layout 3 a control named
    // "float".
    Probe(int layout, std::vector<t_atom> args) {
        vtest_plugin();
        // The setter is looked up inside the loaded plug-in, so loading comes first. Controls are
        // declared during creation, so the layout is set just before it and put back to 0 right
        // after, for objects that are made without this struct.
        auto set = reinterpret_cast<void (*)(int)>(host::symbol(VTEST_PLUGIN, "probe_layout"));
        set(layout);
        ob = host::create("vtest~", args);
        set(0);
        x = vanto(ob);
        p = static_cast<probe *>(x->processor);
    }
    ~Probe() { host::destroy(ob); }
};

// Quotes the selector as it was sent, not the path of the control it named.
const char bad_gain[] = "[vanto] vtest~ left: bad control argument: gain";

// One message and the state expected after it. The rows run in order on a single object, so a row
// starts from what the earlier ones left: gain stays 7 once it has been set.
struct Exchange {
    const char *selector;
    std::vector<t_atom> args;
    std::vector<Out> out;
    const char *error; // the one console line expected, if any
    float gain;        // the slider's variable afterwards
    int active;
    // True for "active" with one number, even if the state stays the same: 0.9 becomes 0 while the
    // switch is already at 0, and the fade starts over.
    bool fade_restarted;
};

TEST(Messages, ExchangeWithControls) {
    Probe o(0, {sym("left")});
    // The arguments are path, current value, initial value, minimum, maximum and step; the two
    // bargraphs have step 0. The order is that of the table.
    const std::vector<Out> listing = {
        {"vslider", {s("/left/voice/gain"), f(0.5f), f(0.5f), f(0), f(1), f(0.01f)}},
        {"button", {s("/left/voice/Env/gate"), f(0), f(0), f(0), f(1), f(1)}},
        {"checkbox", {s("/left/voice/mute"), f(0), f(0), f(0), f(1), f(1)}},
        {"hslider", {s("/left/voice/pan"), f(0), f(0), f(-1), f(1), f(0.1f)}},
        {"nentry", {s("/left/voice/bias"), f(0), f(0), f(-10), f(10), f(0.5f)}},
        {"vbargraph", {s("/left/meters/level"), f(0), f(0), f(0), f(1), f(0)}},
        {"hbargrap", {s("/left/meters/meter"), f(0), f(0), f(-1), f(1), f(0)}},
    };
    // A number is stored without clamping, as 7 in a range of 0 to 1 shows. A wrong argument to a
    // named control is an error and changes nothing, while "active" with a symbol is ignored in
    // silence.
    const Exchange rows[] = {
        {"bang", {}, listing, nullptr, 0.5f, 1, false},
        {"gain", {}, {{"/left/voice/gain", {f(0.5f)}}}, nullptr, 0.5f, 1, false},
        {"gain", {num(0.8f)}, {}, nullptr, 0.8f, 1, false},
        {"/left/voice/gain", {}, {{"/left/voice/gain", {f(0.8f)}}}, nullptr, 0.8f, 1, false},
        {"gain", {num(7)}, {}, nullptr, 7, 1, false},
        {"gain", {sym("foo")}, {}, bad_gain, 7, 1, false},
        {"gain", {num(1), num(2)}, {}, bad_gain, 7, 1, false},
        {"/gain", {num(1)}, {}, nullptr, 7, 1, false},
        {"active", {}, {{"active", {f(1)}}}, nullptr, 7, 1, false},
        {"active", {num(0)}, {}, nullptr, 7, 0, true},
        {"active", {num(0.9f)}, {}, nullptr, 7, 0, true},
        {"active", {sym("on")}, {}, nullptr, 7, 0, false},
        {"active", {}, {{"active", {f(0)}}}, nullptr, 7, 0, false},
    };
    for (const Exchange &row : rows) {
        SCOPED_TRACE(std::string(row.selector) + " with " + std::to_string(row.args.size()) +
                     " arguments");
        // 3 is neither 0 nor the full 68 blocks, so an untouched fade and a restarted one can be
        // told apart.
        o.x->sw.fade_left = 3; // a restart sets it to the whole fade again
        const Reply r = send(o.ob, row.selector, row.args);
        expect_out(r, row.out);
        if (row.error) {
            ASSERT_EQ(r.lines.size(), 1u);
            EXPECT_TRUE(r.lines[0].error);
            EXPECT_EQ(r.lines[0].source, o.ob);
            EXPECT_EQ(r.lines[0].text, row.error);
        } else {
            EXPECT_TRUE(r.lines.empty());
        }
        // Read from the processor's own member, to show that the number arrived there and not just
        // in the registry.
        EXPECT_EQ(o.p->gain, row.gain);
        EXPECT_EQ(o.x->sw.active, row.active);
        EXPECT_EQ(o.x->sw.fade_left, row.fade_restarted ? o.x->sw.fade_blocks : 3);
    }
    // A value outside the range is listed as stored.
    const Reply r = send(o.ob, "bang");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0].args,
              (std::vector<Value>{s("/left/voice/gain"), f(7), f(0.5f), f(0), f(1), f(0.01f)}));
}

// A selector matches the whole path or its tail after a slash. "voice/gain" fits, "ain" starts
// inside a level, and "/gain" begins with a slash and so would have to be the whole path. "left"
// is a level, but not the last one.
TEST(Messages, SelectorsNameControlsByTrailingLevels) {
    Probe o(0, {sym("left")});
    const struct {
        const char *selector;
        bool names;
    } rows[] = {
        {"/left/voice/gain", true},
        {"gain", true},
        {"voice/gain", true},
        {"left/voice/gain", true},
        {"/gain", false},
        {"ain", false},
        {"Gain", false},
        {"gain/", false},
        {"left", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.selector);
        const Reply r = send(o.ob, row.selector);
        if (row.names)
            expect_out(r, {{"/left/voice/gain", {f(0.5f)}}});
        else
            EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(r.lines.empty());
    }
}

TEST(Messages, EveryNamedControlIsHandledInTableOrder) {
    Probe o(1, {});
    // pan is the variable behind /b/gain. A value different from gain's shows which record gave
    // which reply.
    o.p->pan = -0.25f;
    expect_out(send(o.ob, "gain"), {{"/a/gain", {f(0.5f)}}, {"/b/gain", {f(-0.25f)}}});
    send(o.ob, "gain", {num(3)});
    EXPECT_EQ(o.p->gain, 3.0f);
    EXPECT_EQ(o.p->pan, 3.0f);
    // The whole path picks out one record: gain becomes 4 and pan keeps the 3 that the shared name
    // gave both.
    send(o.ob, "/a/gain", {num(4)});
    EXPECT_EQ(o.p->gain, 4.0f);
    EXPECT_EQ(o.p->pan, 3.0f);
}

TEST(Messages, AControlNamedActiveTakesTheSelector) {
    Probe o(1, {});
    o.x->sw.fade_left = 0;
    // The reply carries the control's path, "/active"; the switch would answer as "active".
    expect_out(send(o.ob, "active"), {{"/active", {f(0)}}});
    send(o.ob, "active", {num(0)});
    EXPECT_EQ(o.p->mute, 0.0f);
    send(o.ob, "active", {num(1)});
    EXPECT_EQ(o.p->mute, 1.0f);
    EXPECT_EQ(o.x->sw.active, 1);
    // sw.active would end at 1 even if the switch had taken both numbers. The fade is the real
    // evidence, since either number would have restarted it.
    EXPECT_EQ(o.x->sw.fade_left, 0) << "no crossfade";
}

// An empty selector counts as the tail of any named path, so one message reads or sets the whole
// table.
TEST(Messages, TheEmptySelectorNamesEveryRecord) {
    Probe o(1, {});
    const Reply r = send(o.ob, "");
    // The control without a variable answers nothing.
    expect_out(r, {{"/a/gain", {f(0.5f)}}, {"/b/gain", {f(0)}}, {"/active", {f(0)}}});
    const Reply set = send(o.ob, "", {num(2)});
    EXPECT_TRUE(set.out.empty());
    EXPECT_EQ(o.p->gain, 2.0f);
    EXPECT_EQ(o.p->pan, 2.0f);
    // The three variables take 2, and the fourth record adds its error line: one record's
    // rejection does not stop the others.
    EXPECT_EQ(o.p->mute, 2.0f);
    ASSERT_EQ(set.lines.size(), 1u) << "the control without a variable rejects the number";
    EXPECT_EQ(set.lines[0].text, "[vanto] vtest~: bad control argument: ");
}

TEST(Messages, AControlWithoutAVariable) {
    Probe o(1, {});
    // Left out of the listing.
    const Reply list = send(o.ob, "bang");
    ASSERT_EQ(list.out.size(), 3u);
    // Three replies could still include the wrong record, so the names are checked too.
    for (const Out &m : list.out)
        EXPECT_NE(m.args[0].s, "/ghost");
    // A request answers nothing; a number is rejected.
    const Reply ask = send(o.ob, "ghost");
    EXPECT_TRUE(ask.out.empty());
    EXPECT_TRUE(ask.lines.empty());
    const Reply set = send(o.ob, "ghost", {num(1)});
    ASSERT_EQ(set.lines.size(), 1u);
    EXPECT_EQ(set.lines[0].text, "[vanto] vtest~: bad control argument: ghost");
}

// For a request it is enough that a record is named. A number has to be stored by a record to
// count as taken; otherwise it goes on to the switch.
TEST(Messages, ActiveReachesTheSwitchOnlyWhenNoRecordTookIt) {
    Probe o(2, {});
    // Named, though it answers nothing: the switch is not asked.
    const Reply ask = send(o.ob, "active");
    EXPECT_TRUE(ask.out.empty());
    EXPECT_TRUE(ask.lines.empty());
    // Rejected by the only record named: the switch takes the number.
    o.x->sw.fade_left = 0;
    // Both things happen for one message: the record reports the bad argument, and the switch
    // still turns off and starts its fade.
    const Reply set = send(o.ob, "active", {num(0)});
    ASSERT_EQ(set.lines.size(), 1u);
    EXPECT_EQ(set.lines[0].text, "[vanto] vtest~: bad control argument: active");
    EXPECT_EQ(o.x->sw.active, 0);
    EXPECT_EQ(o.x->sw.fade_left, o.x->sw.fade_blocks);
}

TEST(Messages, ListingSkipsRecordsOfNoKnownKind) {
    Probe o(0, {});
    // Record 1 is the button. It is altered in place, by reference, because no layout declares an
    // unknown kind.
    ui_elem_entry_t &e = o.x->controls->elements[1];
    const ui_elem_type_t kept = e.type;
    e.type = static_cast<ui_elem_type_t>(7);
    const Reply r = send(o.ob, "bang");
    // Restored before the checks, so the table is whole again even if an assertion leaves the test
    // early.
    e.type = kept;
    ASSERT_EQ(r.out.size(), 6u);
    // With the button left out, the checkbox moves up from index 1 of the remaining table to reply
    // 1, and nothing stands in for the missing record.
    EXPECT_EQ(r.out[1].selector, "checkbox");
}

TEST(Messages, RecordsWithoutANameTakeNoPart) {
    vtest_plugin();
    const Faults fl = faults(vtest_plugin());
    // Creation: label, processor, registry, three arrays and the input
    // records, then a slot and a name per control: 8 (9 in Pd64, after its
    // staging records) is the name of the first control, the slider.
    fl.arm(8 + staging_allocations);
    t_object *ob = host::create("vtest~");
    fl.reset();
    t_vanto *x = vanto(ob);
    ASSERT_EQ(x->controls->count, 7);
    ASSERT_EQ(x->controls->elements[0].label, nullptr);
    EXPECT_EQ(send(ob, "bang").out.size(), 6u);
    EXPECT_EQ(send(ob, "").out.size(), 6u);
    // The slider's record and variable exist, but without a name no selector can reach them, not
    // even the empty one above.
    EXPECT_TRUE(send(ob, "gain").out.empty());
    host::destroy(ob);
}

// The whole-number part, saturated to the int range, NaN as 0, on every
// build: a huge number stays on and replies as the largest int, NaN is off.
TEST(Messages, ActiveTakesTheWholeNumberPart) {
    tirovane_plugin();
    t_object *ob = host::create("tirovane~");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    // The fraction is cut off toward zero, so -0.5 gives 0 and 0.9 gives 0. Other numbers are kept
    // as they are, not reduced to 0 and 1: 2 stays 2 and -1 stays -1.
    const struct {
        float in;
        int active;
    } rows[] = {
        {1.7f, 1},
        {-0.5f, 0},
        {-1, -1},
        {0.9f, 0},
        {2, 2},
        {-0.0f, 0},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {2147483648.0f, INT_MAX},
        {1e10f, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.0f, INT_MIN},
        {-2147483904.0f, INT_MIN}, // the float below -2^31
        {-1e10f, INT_MIN},
        {-inf, INT_MIN},
        {nan, 0},
        {-nan, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.in);
        // No row expects 5, so a message that was ignored would fail the check instead of passing
        // on the value of the row before.
        vanto(ob)->sw.active = 5;
        send(ob, "active", {num(row.in)});
        EXPECT_EQ(vanto(ob)->sw.active, row.active);
        // The reply is the int as Pd's number: rounded to float in 32-bit Pd.
        expect_out(send(ob, "active"), {{"active", {f(static_cast<t_float>(row.active))}}});
    }
    host::destroy(ob);
}

// Pd64's numbers are double: rounded to float before the int rule, they
// give what a 32-bit Pd gives (there the atom is that float already).
TEST(Messages, NumbersAreFloatsBeforeInts) {
    tirovane_plugin();
    t_object *ob = host::create("tirovane~");
    // 0.99999999999 is nearer to 1 than to the next float below it, so it becomes 1 and stays on;
    // cut off as a double it would be 0. In the same way -1.99999999999 gives -2, not -1.
    const struct {
        double in;
        int active;
    } rows[] = {{0.99999999999, 1}, {-1.99999999999, -2}, {2.00000000001, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.in);
        send(ob, "active", {num(static_cast<t_float>(row.in))});
        EXPECT_EQ(vanto(ob)->sw.active, row.active);
    }
    host::destroy(ob);
    // The rate argument too.
    ob = host::create("tirovane~", {num(static_cast<t_float>(44099.9999999999))});
    // Floats near 44100 lie about 0.004 apart, so 44099.9999999999 rounds to 44100 before the cut;
    // as a double it would have given 44099.
    EXPECT_EQ(vanto(ob)->sample_rate, 44100);
    host::destroy(ob);
}

TEST(Messages, TirovaneHasOnlyActive) {
    tirovane_plugin();
    t_object *ob = host::create("tirovane~", {sym("left")});
    t_vanto *x = vanto(ob);
    // With no controls there is no record to reject an argument, so these are ignored without an
    // error. "active" wants nothing or exactly one number, and a symbol or two numbers leave it
    // alone.
    const struct {
        const char *selector;
        std::vector<t_atom> args;
    } ignored[] = {{"bang", {}},
                   {"foo", {}},
                   {"foo", {num(1)}},
                   {"", {}},
                   {"/tirovane", {num(1)}},
                   {"left", {}},
                   {"symbol", {sym("x")}},
                   {"active", {sym("foo")}},
                   {"active", {num(1), num(2)}}};
    for (const auto &m : ignored) {
        SCOPED_TRACE(m.selector);
        // At 0 any restart of the fade would show up in the check below.
        x->sw.fade_left = 0;
        const Reply r = send(ob, m.selector, m.args);
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(r.lines.empty());
        EXPECT_EQ(x->sw.active, 1);
        EXPECT_EQ(x->sw.fade_left, 0);
    }
    expect_out(send(ob, "active"), {{"active", {f(1)}}});
    send(ob, "active", {num(1)});
    EXPECT_EQ(x->sw.fade_left, x->sw.fade_blocks) << "the same state restarts the fade";
    send(ob, "active", {num(0)});
    expect_out(send(ob, "active"), {{"active", {f(0)}}});
    host::destroy(ob);
}

// A number or a list at the left inlet, where [phasor~] takes its
// frequency, does nothing: the console says so once per object, tied to
// the box, with the plug-in's word on where numbers go.
TEST(Messages, ANumberAtTheLeftInletIsToldOncePerObject) {
    load_all();
    const char told[] = "[vanto] tirovane~: the left inlet takes messages. The frequency goes "
                        "into the middle inlet.";
    const struct {
        const char *cls;
        std::vector<t_atom> args;
        const char *line;
    } objects[] = {
        {"tirovane~", {}, told},
        {"tirovane~",
         {sym("osc")},
         "[vanto] tirovane~ osc: the left inlet takes messages. The frequency goes into the "
         "middle inlet."},
        {"vtest~",
         {},
         "[vanto] vtest~: the left inlet takes messages. Its signals go into the middle and the "
         "right inlet."},
        {"vnull~", {}, "[vanto] vnull~: the left inlet takes messages. It takes no signals."},
    };
    // The three forms count alike, a list of symbols included.
    const struct {
        const char *selector;
        std::vector<t_atom> args;
    } numbers[] = {{"float", {num(440)}}, {"list", {num(440), num(0)}}, {"list", {sym("a")}}};
    // A fresh object for each pair, since an object speaks once: 4 objects with 3 first messages
    // make 12 runs.
    for (const auto &o : objects)
        for (const auto &first : numbers) {
            SCOPED_TRACE(std::string(o.cls) + ", first " + first.selector);
            t_object *ob = host::create(o.cls, o.args);
            t_vanto *x = vanto(ob);
            x->sw.fade_left = 0;
            const Reply r = send(ob, first.selector, first.args);
            EXPECT_TRUE(r.out.empty());
            ASSERT_EQ(r.lines.size(), 1u);
            EXPECT_TRUE(r.lines[0].error);
            EXPECT_EQ(r.lines[0].source, static_cast<const void *>(ob));
            EXPECT_EQ(r.lines[0].text, o.line);
            // The first message silences all three forms, not just its own.
            for (const auto &again : numbers) {
                const Reply later = send(ob, again.selector, again.args);
                EXPECT_TRUE(later.out.empty());
                EXPECT_TRUE(later.lines.empty()) << again.selector << " again";
            }
            // The number must not be taken for the switch either: processing stays on and no fade
            // begins.
            EXPECT_EQ(x->sw.active, 1);
            EXPECT_EQ(x->sw.fade_left, 0);
            host::destroy(ob);
        }
    // Other selectors say nothing, the first time either.
    t_object *ob = host::create("tirovane~");
    for (const char *sel : {"symbol", "foo", "bang", "active"})
        EXPECT_TRUE(send(ob, sel, {sym("x")}).lines.empty()) << sel;
    // The four selectors before have not used up the notice; it still comes with the first number.
    EXPECT_EQ(send(ob, "float", {num(1)}).lines.size(), 1u);
    host::destroy(ob);
}

// A control named "float" takes the number for itself: nothing is said.
TEST(Messages, AControlNamedFloatTakesTheNumber) {
    Probe o(3, {});
    const Reply r = send(o.ob, "float", {num(3)});
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(o.p->bias, 3.0f);
    // A number that a control took does not count as the first one, so the list, which names no
    // control, still brings the notice.
    EXPECT_EQ(send(o.ob, "list", {num(1), num(2)}).lines.size(), 1u);
}

TEST(Messages, AFailedCreationIgnoresEverything) {
    const Faults fl = faults(vtest_plugin());
    // Allocation 0 is the label, so index 1 fails the processor and the object is left inert.
    fl.arm(1); // the processor
    t_object *ob = host::create("vtest~", {sym("left")});
    fl.reset();
    // Even the notice about the left inlet is withheld here, for "float" and "list" alike.
    for (const char *sel : {"bang", "active", "gain", "", "float", "list"}) {
        SCOPED_TRACE(sel);
        for (const std::vector<t_atom> &args : {std::vector<t_atom>{}, {num(0)}, {sym("x")}}) {
            const Reply r = send(ob, sel, args);
            EXPECT_TRUE(r.out.empty());
            EXPECT_TRUE(r.lines.empty());
        }
    }
    // Still 1 although "active" with 0 was among the messages: without a processor the switch is
    // not reached.
    EXPECT_EQ(vanto(ob)->sw.active, 1);
    host::destroy(ob);
}

// The instance name and the selector both end up in the console line, and both come from the
// patch. They have to be passed as data: read as a format, %s and %n would look for arguments that
// do not exist.
TEST(Messages, PercentSignsPrintAsText) {
    Probe o(0, {sym("%s%n%x")});
    const Reply r = send(o.ob, "/%s%n%x/voice/gain", {sym("foo")});
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].text, "[vanto] vtest~ %s%n%x: bad control argument: /%s%n%x/voice/gain");
}

} // namespace
