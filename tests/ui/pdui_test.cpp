// The control registry: what each kind of control records, how a path is
// built from the instance name, the open boxes and the label, and what a
// failed allocation leaves behind.
#include "ui/PdUI.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fault_mem.h"

namespace {

// Every test ends with as many live blocks as it started with, so each one
// is also a leak check of the registry's destructor.
class Registry : public ::testing::Test {
  protected:
    int live_before = 0;
    void SetUp() override {
        fault_reset();
        // fault_reset clears the counter and the arming but not the set of live blocks, so the
        // tests compare with this baseline and not with zero.
        live_before = fault_live();
    }
    // Runs after the test body has returned, when the registries local to it are already
    // destroyed; a block still live here was not released by them.
    void TearDown() override {
        fault_reset();
        EXPECT_EQ(fault_live(), live_before) << "blocks left after the registry went";
    }
};

std::string label_of(const ui_elem_entry_t &e) { return e.label ? e.label : "(null)"; }

std::vector<std::string> labels(const PdUI &ui) {
    std::vector<std::string> out;
    for (int i = 0; i < ui.count; i++)
        out.push_back(label_of(ui.elements[i]));
    return out;
}

// One line per record, so that a mismatch prints every field.
std::string describe(const ui_elem_entry_t &e) {
    // Numbers print with the stream's default six significant digits, so values that differ only
    // beyond that would compare as equal. The values used in these tests are short enough to print
    // in full.
    std::ostringstream s;
    s << "type " << e.type << ' ' << label_of(e) << " at " << static_cast<const void *>(e.value_ptr)
      << " init " << e.init << " min " << e.min << " max " << e.max << " step " << e.step;
    return s.str();
}

// The strings are independent of the registry, so the records of one registry can be compared with
// those of another after the first is gone. They include the variables' addresses, so both must be
// built over the same variables.
std::vector<std::string> records(const PdUI &ui) {
    std::vector<std::string> out;
    for (int i = 0; i < ui.count; i++)
        out.push_back(describe(ui.elements[i]));
    return out;
}

// --- construction ---------------------------------------------------------

TEST_F(Registry, DefaultConstructionIsEmpty) {
    PdUI ui;
    EXPECT_EQ(ui.count, 0);
    EXPECT_EQ(ui.elements, nullptr);
    EXPECT_EQ(ui.path, "");
}

TEST_F(Registry, InstanceNameIsKeptAsGiven) {
    struct Case {
        const char *name;
        const char *path;
    };
    // Doubled slashes, spaces, punctuation and non-ASCII bytes all stay in the path: the instance
    // name is tidied only when a record's label is made from it. Null counts as the empty name.
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"left", "left"},
        {"/x//y/", "/x//y/"},
        {"Main Box", "Main Box"},
        {"a?b", "a?b"},
        {"//", "//"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        PdUI ui(c.name);
        EXPECT_EQ(ui.path, c.path);
        EXPECT_EQ(ui.count, 0);
        EXPECT_EQ(ui.elements, nullptr);
    }
}

// --- label mangling, seen as the path of a control outside any box -------

struct MangleCase {
    const char *name;
    const char *label;
    // The expected label of the record. The registry's own path is a different thing, which the
    // test requires to stay empty.
    const char *path;
};

// Registry is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base. Each case thereby gets the fixture's leak check
// too.
class Mangle : public Registry, public ::testing::WithParamInterface<MangleCase> {};

// With no instance name and no box the path is empty, so what is left is "/" and the mangled
// label. A run of other characters between letters or digits becomes one dash and a run at either
// end vanishes: "Freq (Hz)" gives "/Freq-Hz", since " (" lies inside and ")" at the end. A label
// with no letter or digit leaves the bare "/".
TEST_P(Mangle, ControlOutsideAnyBoxIsNamedByItsLabel) {
    const MangleCase &c = GetParam();
    float v = 0;
    PdUI ui;
    ui.addButton(c.label, &v);
    ASSERT_EQ(ui.count, 1);
    EXPECT_EQ(label_of(ui.elements[0]), c.path);
    EXPECT_EQ(ui.path, "");
}

// Bytes above 127 are not letters in the "C" locale the tests run in.
const MangleCase mangle_cases[] = {
    {"parenthesised_unit", "Freq (Hz)", "/Freq-Hz"},
    {"surrounding_spaces", "  gain  ", "/gain"},
    {"underscore_run", "a__b", "/a-b"},
    {"dash_run", "a--b", "/a-b"},
    {"slash", "x/y", "/x-y"},
    {"trailing_punctuation", "on?", "/on"},
    {"inner_space", "Main Box", "/Main-Box"},
    {"punctuation_only", "***", "/"},
    {"empty", "", "/"},
    {"null", nullptr, "/"},
    {"several_runs", "a b c", "/a-b-c"},
    {"mixed_run_is_one_dash", "a \t/_-.b", "/a-b"},
    {"case_and_digits_kept", "A1b2Z", "/A1b2Z"},
    {"digits_only", "007", "/007"},
    {"leading_and_trailing_slashes", "/gain/", "/gain"},
    {"leading_dash", "-x", "/x"},
    {"single_letter", "q", "/q"},
    {"high_bytes_at_end", "caf\xc3\xa9", "/caf"},
    {"high_bytes_at_start", "\xc3\xa9t\xc3\xa9 x", "/t-x"},
    {"high_byte_inside",
     "a\xe9"
     "b",
     "/a-b"},
    {"high_byte_beside_space", "a \xff b", "/a-b"},
    {"delete_control_char", "\x7f", "/"},
    {"tab_and_newline", "\tlevel\n", "/level"},
};

INSTANTIATE_TEST_SUITE_P(Labels, Mangle, ::testing::ValuesIn(mangle_cases),
                         [](const ::testing::TestParamInfo<MangleCase> &i) {
                             // GoogleTest wants suffixes that are unique and made of letters,
                             // digits and underscores, so each case carries a name of its own
                             // instead of using its label.
                             return std::string(i.param.name);
                         });

// --- boxes and paths ------------------------------------------------------

enum Op { OPEN_TAB, OPEN_HORIZONTAL, OPEN_VERTICAL, CLOSE, ADD };

// One call on the registry and what must be seen right after it. CLOSE takes no label, so its rows
// hold null there, which only the trace message uses.
struct Step {
    Op op;
    const char *label;
    // The registry's path after a box step; the new record's label after an add.
    const char *expect;
};

// The steps run in order on one registry, so each expectation depends on the steps before it;
// inserting or removing a box step changes the paths expected after it.
struct PathCase {
    const char *name;
    const char *instance;
    std::vector<Step> steps;
};

class Paths : public Registry, public ::testing::WithParamInterface<PathCase> {};

TEST_P(Paths, BoxesAndControls) {
    const PathCase &c = GetParam();
    PdUI ui(c.instance);
    float v = 0;
    int added = 0;
    for (std::size_t i = 0; i < c.steps.size(); i++) {
        const Step &s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " label " + (s.label ? s.label : "(null)"));
        // Taken by value: a reference would follow any change to the path, and the check after an
        // add could then never fail.
        const mem::string path_before = ui.path;
        switch (s.op) {
        case OPEN_TAB:
            ui.openTabBox(s.label);
            break;
        case OPEN_HORIZONTAL:
            ui.openHorizontalBox(s.label);
            break;
        case OPEN_VERTICAL:
            ui.openVerticalBox(s.label);
            break;
        case CLOSE:
            ui.closeBox();
            break;
        case ADD:
            ui.addButton(s.label, &v);
            added++;
            break;
        }
        // Boxes must leave the count alone and an add must raise it by one. Being an ASSERT, it
        // also guards the index added - 1 below.
        ASSERT_EQ(ui.count, added);
        if (s.op == ADD) {
            EXPECT_EQ(label_of(ui.elements[added - 1]), s.expect);
            EXPECT_EQ(ui.path, path_before) << "an add must not move the path";
        } else {
            EXPECT_EQ(ui.path, s.expect);
        }
    }
}

// Opening a box on a non-empty path appends "/" and the mangled label, even an empty one, so
// "left" becomes "left/"; on an empty path no slash is put in. Closing cuts at the last slash, or
// empties the path if there is none, and so can eat into the instance name: "a/b" becomes "a".
// Records collapse slash runs and get a leading slash. A control whose label mangles to nothing
// takes the tidied box path itself: "left/voice" gives "/left/voice", "left/" gives "/left/".
const PathCase path_cases[] = {
    {"no_instance_nested",
     nullptr,
     {{OPEN_VERTICAL, "voice", "voice"},
      {ADD, "Freq (Hz)", "/voice/Freq-Hz"},
      {OPEN_HORIZONTAL, "Env", "voice/Env"},
      {ADD, "gate", "/voice/Env/gate"},
      {CLOSE, nullptr, "voice"},
      {CLOSE, nullptr, ""},
      {ADD, "after", "/after"}}},
    {"instance_name_leads",
     "left",
     {{OPEN_VERTICAL, "voice", "left/voice"},
      {ADD, "gain", "/left/voice/gain"},
      {CLOSE, nullptr, "left"},
      {ADD, "gain", "/left/gain"}}},
    {"untidy_instance_is_tidied_only_in_records",
     "/x//y/",
     {{OPEN_VERTICAL, "Main Box", "/x//y//Main-Box"},
      {ADD, "on?", "/x/y/Main-Box/on"},
      {CLOSE, nullptr, "/x//y/"},
      {ADD, "gain", "/x/y/gain"},
      {ADD, "", "/x/y/"}}},
    {"empty_labels",
     "left",
     {{OPEN_VERTICAL, "", "left/"},
      {ADD, nullptr, "/left/"},
      {CLOSE, nullptr, "left"},
      {OPEN_TAB, nullptr, "left/"},
      {ADD, "***", "/left/"},
      {CLOSE, nullptr, "left"}}},
    {"empty_label_outside_any_box", nullptr, {{ADD, "", "/"}, {ADD, nullptr, "/"}}},
    {"empty_box_at_the_top_adds_no_level",
     nullptr,
     {{OPEN_VERTICAL, "", ""},
      {OPEN_VERTICAL, "a", "a"},
      {ADD, "b", "/a/b"},
      {CLOSE, nullptr, ""}}},
    {"processor_pattern_with_instance",
     "left",
     {{OPEN_VERTICAL, "tirovane", "left/tirovane"},
      {ADD, "freq", "/left/tirovane/freq"},
      {CLOSE, nullptr, "left"}}},
    {"processor_pattern_without_instance",
     nullptr,
     {{OPEN_VERTICAL, "tirovane", "tirovane"},
      {ADD, "freq", "/tirovane/freq"},
      {CLOSE, nullptr, ""}}},
    {"all_box_kinds_alike",
     nullptr,
     {{OPEN_TAB, "Tab A", "Tab-A"},
      {OPEN_HORIZONTAL, "row", "Tab-A/row"},
      {OPEN_VERTICAL, "(col)", "Tab-A/row/col"},
      {ADD, "x", "/Tab-A/row/col/x"},
      {CLOSE, nullptr, "Tab-A/row"},
      {CLOSE, nullptr, "Tab-A"},
      {CLOSE, nullptr, ""}}},
    {"slash_in_box_label_is_one_level",
     nullptr,
     {{OPEN_VERTICAL, "x/y", "x-y"}, {ADD, "z", "/x-y/z"}, {CLOSE, nullptr, ""}}},
    {"punctuation_label_takes_box_path",
     "left",
     {{OPEN_VERTICAL, "voice", "left/voice"}, {ADD, "?!", "/left/voice"}}},
    {"close_without_open_drops_instance",
     "left",
     {{CLOSE, nullptr, ""}, {ADD, "gain", "/gain"}, {CLOSE, nullptr, ""}}},
    {"close_without_open_cuts_last_level",
     "a/b",
     {{CLOSE, nullptr, "a"}, {ADD, "g", "/a/g"}, {CLOSE, nullptr, ""}}},
    {"close_on_empty_path_stays_empty", nullptr, {{CLOSE, nullptr, ""}, {ADD, "g", "/g"}}},
    {"slash_instance",
     "/",
     {{OPEN_VERTICAL, "v", "//v"},
      {ADD, "g", "/v/g"},
      {CLOSE, nullptr, "/"},
      {ADD, "g", "/g"},
      {CLOSE, nullptr, ""}}},
    {"trailing_slash_kept",
     "a/",
     {{ADD, "", "/a/"}, {OPEN_VERTICAL, "b", "a//b"}, {ADD, "", "/a/b"}, {CLOSE, nullptr, "a/"}}},
    {"high_bytes_in_box_label",
     nullptr,
     {{OPEN_VERTICAL, "\xc3\xa9t\xc3\xa9", "t"}, {ADD, "\xe9", "/t"}, {CLOSE, nullptr, ""}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Paths, ::testing::ValuesIn(path_cases),
                         [](const ::testing::TestParamInfo<PathCase> &i) {
                             return std::string(i.param.name);
                         });

// Whatever the instance name and labels, a record's label starts with one
// "/" and never holds "//", and balanced boxes give the instance name back.
TEST_F(Registry, RecordLabelsAreAlwaysTidy) {
    // Eight instance names, six labels for each of two boxes and five control labels make 1440
    // registries, among them every mix of null, empty and punctuation-only labels with names that
    // hold doubled or trailing slashes.
    const char *const instances[] = {nullptr, "", "/", "//", "left", "/x//y/", "a//", "//a"};
    const char *const boxes[] = {nullptr, "", "***", "x/y", "Main Box", "/"};
    const char *const controls[] = {nullptr, "", "!", "gain", "/a/"};
    float v = 0;
    for (const char *instance : instances)
        for (const char *outer : boxes)
            for (const char *inner : boxes)
                for (const char *control : controls) {
                    SCOPED_TRACE(std::string("instance ") + (instance ? instance : "(null)") +
                                 " boxes " + (outer ? outer : "(null)") + " | " +
                                 (inner ? inner : "(null)") + " control " +
                                 (control ? control : "(null)"));
                    PdUI ui(instance);
                    // The same control is added at depths 0, 1, 2, 1 and 0, so records 0 and 4
                    // share a path, as do records 1 and 3, and a close that cuts too much or too
                    // little shows as a mismatch.
                    ui.addButton(control, &v);
                    ui.openVerticalBox(outer);
                    ui.addButton(control, &v);
                    ui.openHorizontalBox(inner);
                    ui.addButton(control, &v);
                    ui.closeBox();
                    ui.addButton(control, &v);
                    ui.closeBox();
                    ui.addButton(control, &v);
                    // Holds even for a name such as "a//": opening adds exactly one slash before
                    // the label and closing removes from that slash on, leaving the name's own
                    // trailing slashes.
                    EXPECT_EQ(ui.path, instance ? instance : "");
                    ASSERT_EQ(ui.count, 5);
                    for (int i = 0; i < ui.count; i++) {
                        ASSERT_NE(ui.elements[i].label, nullptr);
                        const std::string label = ui.elements[i].label;
                        // For an empty std::string, index 0 reads as the null character, so an
                        // empty label fails this check without reading out of bounds.
                        EXPECT_EQ(label[0], '/') << label;
                        EXPECT_EQ(label.find("//"), std::string::npos) << label;
                    }
                    // Same path before the boxes and after they close.
                    EXPECT_STREQ(ui.elements[4].label, ui.elements[0].label);
                    EXPECT_STREQ(ui.elements[3].label, ui.elements[1].label);
                }
}

// --- what each kind of control records ------------------------------------

struct KindCase {
    const char *name;
    // A plain function pointer, which the captureless lambdas in the table convert to. Each lambda
    // makes its own call with its own numbers, while the test supplies the label and the variable.
    void (*add)(PdUI &ui, const char *label, float *value);
    ui_elem_type_t type;
    // The expected fields, compared without tolerance because the numbers must be stored as
    // passed. Buttons take no range and must record 0, 0, 1, 1. Bargraphs pass only min and max,
    // and their init and step must be 0 even when 0 lies outside the range, as with 9 and 3.
    float init, min, max, step;
};

class Kinds : public Registry, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, RecordHoldsTypePathVariableAndRange) {
    const KindCase &c = GetParam();
    // Differs from every init, min, max and step in the table, so a control that wrote one of
    // those numbers into its variable would be noticed at the end.
    const float untouched = 123.5f;
    float v = untouched;
    PdUI ui("left");
    ui.openVerticalBox("box");
    c.add(ui, "Gain (dB)", &v);
    EXPECT_EQ(ui.path, "left/box");
    ASSERT_EQ(ui.count, 1);
    ASSERT_NE(ui.elements, nullptr);
    const ui_elem_entry_t &e = ui.elements[0];
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(label_of(e), "/left/box/Gain-dB");
    EXPECT_EQ(e.value_ptr, &v);
    EXPECT_EQ(e.init, c.init);
    EXPECT_EQ(e.min, c.min);
    EXPECT_EQ(e.max, c.max);
    EXPECT_EQ(e.step, c.step);
    EXPECT_EQ(v, untouched) << "declaring a control must not set its variable";
}

// Distinct values in every field, so that a field taken from the wrong
// argument shows. Ranges are not checked: reversed ones are kept.
const KindCase kind_cases[] = {
    {"button", [](PdUI &ui, const char *l, float *v) { ui.addButton(l, v); }, ELEM_BUTTON, 0, 0, 1,
     1},
    {"check_button", [](PdUI &ui, const char *l, float *v) { ui.addCheckButton(l, v); },
     ELEM_CHECKBOX, 0, 0, 1, 1},
    {"vertical_slider",
     [](PdUI &ui, const char *l, float *v) { ui.addVerticalSlider(l, v, 0.25f, -3, 7.5f, 0.125f); },
     ELEM_VSLIDER, 0.25f, -3, 7.5f, 0.125f},
    {"horizontal_slider",
     [](PdUI &ui, const char *l, float *v) { ui.addHorizontalSlider(l, v, 440, 20, 20000, 0.5f); },
     ELEM_HSLIDER, 440, 20, 20000, 0.5f},
    {"num_entry", [](PdUI &ui, const char *l, float *v) { ui.addNumEntry(l, v, 3, 1, 16, 2); },
     ELEM_NENTRY, 3, 1, 16, 2},
    {"vertical_bargraph",
     [](PdUI &ui, const char *l, float *v) { ui.addVerticalBargraph(l, v, -60, 6); },
     ELEM_VBARGRAPH, 0, -60, 6, 0},
    {"horizontal_bargraph",
     [](PdUI &ui, const char *l, float *v) { ui.addHorizontalBargraph(l, v, -1.5f, 2.5f); },
     ELEM_HBARGRAPH, 0, -1.5f, 2.5f, 0},
    {"vertical_slider_reversed",
     [](PdUI &ui, const char *l, float *v) { ui.addVerticalSlider(l, v, 50, 10, -10, -2); },
     ELEM_VSLIDER, 50, 10, -10, -2},
    {"horizontal_slider_reversed",
     [](PdUI &ui, const char *l, float *v) { ui.addHorizontalSlider(l, v, -7, 1, -1, 0); },
     ELEM_HSLIDER, -7, 1, -1, 0},
    {"num_entry_reversed",
     [](PdUI &ui, const char *l, float *v) { ui.addNumEntry(l, v, 100, 8, 4, -0.25f); },
     ELEM_NENTRY, 100, 8, 4, -0.25f},
    {"vertical_bargraph_reversed",
     [](PdUI &ui, const char *l, float *v) { ui.addVerticalBargraph(l, v, 5, -5); }, ELEM_VBARGRAPH,
     0, 5, -5, 0},
    {"horizontal_bargraph_reversed",
     [](PdUI &ui, const char *l, float *v) { ui.addHorizontalBargraph(l, v, 9, 3); },
     ELEM_HBARGRAPH, 0, 9, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Controls, Kinds, ::testing::ValuesIn(kind_cases),
                         [](const ::testing::TestParamInfo<KindCase> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(Registry, RecordsKeepDeclarationOrderAsTheTableGrows) {
    // Enough adds that the table is moved by its reallocations.
    const int n = 64;
    float v[n] = {};
    PdUI ui;
    ui.openVerticalBox("bank");
    for (int i = 0; i < n; i++) {
        // The string dies at the end of each pass, so the labels checked after the loop can be
        // right only if the registry made copies.
        const std::string label = "c" + std::to_string(i);
        const float f = static_cast<float>(i);
        // Alternating two kinds gives neighbours different types as well as ranges, so a record
        // moved to the wrong slot shows. For i = 3 the record is init 3, min -3, max 4, step 1;
        // for i = 2 it is init 0, min -2, max 3, step 0.
        if (i % 2)
            ui.addNumEntry(label.c_str(), &v[i], f, -f, f + 1, 1);
        else
            ui.addHorizontalBargraph(label.c_str(), &v[i], -f, f + 1);
    }
    ASSERT_EQ(ui.count, n);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        const ui_elem_entry_t &e = ui.elements[i];
        const float f = static_cast<float>(i);
        EXPECT_EQ(label_of(e), "/bank/c" + std::to_string(i));
        EXPECT_EQ(e.value_ptr, &v[i]);
        EXPECT_EQ(e.type, i % 2 ? ELEM_NENTRY : ELEM_HBARGRAPH);
        EXPECT_EQ(e.init, i % 2 ? f : 0);
        EXPECT_EQ(e.min, -f);
        EXPECT_EQ(e.max, f + 1);
        EXPECT_EQ(e.step, i % 2 ? 1 : 0);
        EXPECT_EQ(v[i], 0);
    }
}

// "gain!", "gain?" and "(gain)" all mangle to "gain". The registry neither merges nor renames
// them, so a path does not identify a control; the variable's address tells the three apart.
TEST_F(Registry, LabelsSharingAPathAreBothKept) {
    float a = 0, b = 0, c = 0;
    PdUI ui;
    ui.openVerticalBox("v");
    ui.addVerticalSlider("gain!", &a, 1, 0, 2, 0.5f);
    ui.addVerticalSlider("gain?", &b, 0.5f, 0, 1, 0.25f);
    ui.addButton("(gain)", &c);
    ASSERT_EQ(ui.count, 3);
    EXPECT_EQ(labels(ui), (std::vector<std::string>{"/v/gain", "/v/gain", "/v/gain"}));
    EXPECT_EQ(ui.elements[0].value_ptr, &a);
    EXPECT_EQ(ui.elements[0].init, 1);
    EXPECT_EQ(ui.elements[1].value_ptr, &b);
    EXPECT_EQ(ui.elements[1].init, 0.5f);
    EXPECT_EQ(ui.elements[2].value_ptr, &c);
    EXPECT_EQ(ui.elements[2].type, ELEM_BUTTON);
    // Each record owns its copy.
    EXPECT_NE(ui.elements[0].label, ui.elements[1].label);
}

TEST_F(Registry, LabelsAreCopiesOfTheFullPath) {
    char label[] = "gain";
    float v = 0;
    PdUI ui("left");
    ui.addButton(label, &v);
    // The label is a writable array for this purpose: had the record kept the caller's pointer or
    // read it later, the change to "pain" would show in it.
    label[0] = 'p';
    ASSERT_EQ(ui.count, 1);
    EXPECT_STREQ(ui.elements[0].label, "/left/gain");
    EXPECT_NE(ui.elements[0].label, static_cast<char *>(label));
}

TEST_F(Registry, DeclareChangesNothing) {
    float v = 7;
    PdUI ui("left");
    // The calls go through the UI interface, the view of code that does not know the registry's
    // type. declare is tried before any control, inside a box and after a control, with and
    // without a variable.
    UI &surface = ui;
    surface.declare(&v, "unit", "Hz");
    surface.declare(nullptr, "tooltip", "nothing");
    EXPECT_EQ(ui.count, 0);
    EXPECT_EQ(ui.elements, nullptr);
    EXPECT_EQ(ui.path, "left");
    surface.openVerticalBox("box");
    surface.declare(&v, "style", "knob");
    surface.addVerticalSlider("gain", &v, 1, 0, 2, 0.5f);
    surface.declare(&v, "scale", "log");
    EXPECT_EQ(ui.path, "left/box");
    ASSERT_EQ(ui.count, 1);
    // The expected record is an aggregate, so its values must follow the field order type, label,
    // variable, init, min, max, step. The label field is a non-const char *, hence the cast on the
    // literal; describe only reads it.
    EXPECT_EQ(describe(ui.elements[0]),
              describe({ELEM_VSLIDER, const_cast<char *>("/left/box/gain"), &v, 1, 0, 2, 0.5f}));
    EXPECT_EQ(v, 7);
}

// --- failed allocations ---------------------------------------------------

// The registry a processor with a few kinds of controls would build.
struct Built {
    float v[4] = {};
    // Four controls at three places: two in "voice", one in "voice/Env" and one outside any box.
    // The boxes are balanced, so the path must end as the instance name even when an allocation
    // failed on the way. Their labels all differ, which lets the sweep tell which control is
    // missing.
    void build(PdUI &ui) {
        ui.openVerticalBox("voice");
        ui.addHorizontalSlider("Freq (Hz)", &v[0], 440, 20, 20000, 1);
        ui.openHorizontalBox("Env");
        ui.addButton("gate", &v[1]);
        ui.closeBox();
        ui.addVerticalBargraph("level", &v[2], -60, 6);
        ui.closeBox();
        ui.addNumEntry("voices", &v[3], 4, 1, 16, 1);
    }
};

// A clean run first counts the allocation events and stores the expected records. The same build
// is then repeated once per event with that event failing, and each outcome must be either one
// missing control or one record without a label.
TEST_F(Registry, EveryFailedAllocationCostsOneControlOrOneLabel) {
    // One object serves the clean run and all the failing ones, because the records compared
    // contain the addresses of its variables.
    Built b;
    std::vector<std::string> clean, clean_unnamed;
    int total = 0;
    {
        // Armed before the registry is constructed, here and in the sweep, so that event k is the
        // same event in both runs, whether it falls in the constructor, a box or an add.
        fault_arm(-1);
        PdUI ui("left");
        b.build(ui);
        total = fault_events();
        clean = records(ui);
        for (int i = 0; i < ui.count; i++) {
            // A copy of the record: setting its label to null leaves the registry's pointer alone,
            // so the registry still releases that block.
            ui_elem_entry_t e = ui.elements[i];
            e.label = nullptr;
            clean_unnamed.push_back(describe(e));
        }
        ASSERT_EQ(ui.count, 4);
        // Blocks held: the table and one label per control.
        EXPECT_EQ(fault_live() - live_before, 5);
    }
    ASSERT_EQ(fault_live(), live_before);
    // Without any counted events the sweep would run no passes and check nothing about failures.
    ASSERT_GT(total, 0);

    const std::size_t n = clean.size();
    std::vector<int> dropped(n, 0), unnamed(n, 0);
    for (int k = 0; k < total; k++) {
        SCOPED_TRACE("failing event " + std::to_string(k));
        {
            fault_arm(k);
            PdUI ui("left");
            b.build(ui);
            // Events are numbered from 0, so event k has happened only once k + 1 are counted: for
            // k = 3 the count must be at least 4.
            EXPECT_GT(fault_events(), k) << "the failing event was never reached";
            EXPECT_EQ(ui.path, "left");
            const std::vector<std::string> got = records(ui);
            if (got.size() + 1 == n) {
                // A lost control: the others are all there, in order.
                std::size_t i = 0;
                // The first mismatch is the lost control. If control 1 is lost, got holds clean
                // records 0, 2 and 3, and the scan stops at 1. If the last one is lost, the scan
                // runs to the end of got, which is the index of the last clean record.
                while (i < got.size() && got[i] == clean[i])
                    i++;
                std::vector<std::string> want = clean;
                want.erase(want.begin() + static_cast<std::ptrdiff_t>(i));
                // Comparing the whole lists also checks the records after the gap, which the scan
                // never looked at.
                EXPECT_EQ(got, want);
                dropped[i]++;
            } else {
                // Being an ASSERT, it ends the test before the loop below can index past a shorter
                // list.
                ASSERT_EQ(got.size(), n) << "one failure may cost at most one control";
                int nulls = 0;
                for (std::size_t i = 0; i < n; i++) {
                    const ui_elem_entry_t &e = ui.elements[i];
                    if (e.label) {
                        EXPECT_EQ(got[i], clean[i]);
                        continue;
                    }
                    // Everything but the name is recorded.
                    nulls++;
                    unnamed[i]++;
                    EXPECT_EQ(got[i], clean_unnamed[i]);
                }
                // Rules out a failure that leaves no trace: with all controls present, one of them
                // must lack its label.
                EXPECT_EQ(nulls, 1) << "a failure must show as exactly one unnamed record";
            }
        }
        // Outside the inner scope, so the registry has been destroyed, including one with a null
        // label or a table that failed to grow.
        EXPECT_EQ(fault_live(), live_before) << "leak after failing event " << k;
    }
    // Every pass adds one to exactly one tally, so ones throughout mean two events per control, 8
    // for these four, and none spent by the constructor or the boxes. An extra allocation event
    // anywhere in the build would upset this count.
    for (std::size_t i = 0; i < n; i++) {
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(dropped[i], 1) << "its table growth should fail once in the sweep";
        EXPECT_EQ(unnamed[i], 1) << "its label copy should fail once in the sweep";
    }
}

TEST_F(Registry, FailedTableGrowthDropsOnlyThatControl) {
    float a = 0, b = 0, c = 0, d = 0;
    PdUI ui("left");
    ui.addButton("a", &a);
    ui.addCheckButton("b", &b);
    // Kept to show that a failed growth leaves the old block in place: a resize that returns null
    // has not freed it, so the registry must go on using this pointer.
    const ui_elem_entry_t *table = ui.elements;
    const std::vector<std::string> before = records(ui);
    const int live = fault_live();

    // The table grows before anything else happens in an add.
    fault_arm(0);
    ui.addVerticalSlider("c", &c, 1, 0, 2, 1);
    EXPECT_EQ(ui.count, 2);
    EXPECT_EQ(ui.elements, table);
    EXPECT_EQ(ui.path, "left");
    EXPECT_EQ(records(ui), before);
    EXPECT_EQ(fault_live(), live) << "nothing may be kept for a dropped control";

    // Needs no disarming first, since the failure disarmed itself. The new control takes slot 2,
    // the one the dropped control would have had, so no gap remains.
    ui.addNumEntry("d", &d, 2, 1, 3, 1);
    ASSERT_EQ(ui.count, 3);
    EXPECT_EQ(labels(ui), (std::vector<std::string>{"/left/a", "/left/b", "/left/d"}));
    EXPECT_EQ(ui.elements[2].value_ptr, &d);
    EXPECT_EQ(ui.elements[2].type, ELEM_NENTRY);
}

TEST_F(Registry, FailedFirstGrowthLeavesNoTable) {
    float a = 0, b = 0;
    PdUI ui;
    fault_arm(0);
    ui.addButton("a", &a);
    EXPECT_EQ(ui.count, 0);
    EXPECT_EQ(ui.elements, nullptr);
    // The registry must still be able to start its table from null after the failed attempt, and
    // the dropped control must not reappear.
    ui.addButton("b", &b);
    ASSERT_EQ(ui.count, 1);
    EXPECT_STREQ(ui.elements[0].label, "/b");
    EXPECT_EQ(ui.elements[0].value_ptr, &b);
}

TEST_F(Registry, FailedLabelCopyKeepsAnUnnamedRecord) {
    // How many events one add costs; its label copy is the last of them.
    int per_add = 0;
    {
        float probe = 0;
        PdUI ui;
        // Armed after construction, so the count read below covers the add alone.
        fault_arm(-1);
        ui.addButton("probe", &probe);
        per_add = fault_events();
    }
    // An add needs at least the table growth and the label copy. With a single event, per_add - 1
    // would be 0, the growth, and the test would drop the control instead of its label.
    ASSERT_GE(per_add, 2);

    float a = 0, b = 0, c = 0;
    PdUI ui("left");
    ui.openVerticalBox("box");
    ui.addButton("a", &a);
    // Restarts the count just before the add under test, so with two events per add index 1 fails.
    // This relies on a slider costing as many events as the button probed above, though its path
    // is longer and the table already exists.
    fault_arm(per_add - 1);
    ui.addVerticalSlider("b", &b, 0.5f, -1, 1, 0.25f);
    ASSERT_EQ(ui.count, 2);
    EXPECT_EQ(ui.path, "left/box");
    EXPECT_EQ(describe(ui.elements[1]), describe({ELEM_VSLIDER, nullptr, &b, 0.5f, -1, 1, 0.25f}));
    EXPECT_STREQ(ui.elements[0].label, "/left/box/a");
    // The record without a label must not get in the way of later adds, which keep their own
    // labels and order.
    ui.addButton("c", &c);
    ASSERT_EQ(ui.count, 3);
    EXPECT_EQ(labels(ui), (std::vector<std::string>{"/left/box/a", "(null)", "/left/box/c"}));
    // Blocks held: the table and the two labels that were copied.
    EXPECT_EQ(fault_live() - live_before, 3);
}

} // namespace
