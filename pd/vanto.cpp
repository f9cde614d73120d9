#include "pd/vanto.h"

#include <cstring>
#include <new>

#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/build.h"
#include "util/mem.h"
#include "util/whole.h"

VANTO_BEGIN

static t_class *vanto_class;
// The plug-in that set the class up (vanto_setup).
static const vanto_plugin *vanto_plug;

// Selectors of the control descriptions, in the order of ui_elem_type_t,
// interned where they are sent: each instance of a multi-instance Pd has
// symbols of its own, and an instance's may be freed. (Seven letters of
// the last: the selector that every listener of the control descriptions
// matches, not a typo of "hbargraph".)
static const char *const vanto_kinds[] = {"button", "checkbox",  "vslider", "hslider",
                                          "nentry", "vbargraph", "hbargrap"};

void vanto_free(t_vanto *x) {
    if (x->hint_clock)
        clock_free(x->hint_clock);
    x->hint_clock = nullptr;
    delete x->label;
    delete x->processor;
    delete x->controls;
    if (x->inputs)
        mem::release(x->inputs);
    if (x->in_vecs)
        mem::release(x->in_vecs);
    if (x->out_vecs)
        mem::release(x->out_vecs);
    vanto_scratch_free(x);
    vanto_chans_free(x->chans);
    vanto_const_free(x->consts);
#if PD_FLOATSIZE == 64
    vanto_wide_free(x->wide);
#endif
}

// A failed creation leaves an inert object that Pd can still delete.
static t_vanto *vanto_fail(t_vanto *x) {
    vanto_free(x);
    x->processor = nullptr;
    x->controls = nullptr;
    x->label = nullptr;
    x->inputs = nullptr;
    x->in_vecs = nullptr;
    x->out_vecs = nullptr;
    x->scratch = nullptr;
    return x;
}

// The clock's call after the block in which the habit was seen.
static void vanto_tell_habit(t_vanto *x) {
    pd_error(x, "[vanto] %s: %s", x->label->c_str(), x->plugin->habit->hint);
}

static float **vanto_array(int n) {
    return static_cast<float **>(mem::alloc(static_cast<std::size_t>(n) * sizeof(float *)));
}

t_vanto *vanto_new(t_symbol *, int argc, t_atom *argv) {
    t_vanto *x = reinterpret_cast<t_vanto *>(pd_new(vanto_class));
    if (!x)
        return nullptr;

    bool have_rate = false;
    int rate = 0;
    t_symbol *name = nullptr;
    for (int i = 0; i < argc; i++) {
        switch (argv[i].a_type) {
        case A_FLOAT:
        case A_DEFFLOAT:
            rate = whole(static_cast<float>(argv[i].a_w.w_float));
            have_rate = true;
            break;
        case A_SYMBOL:
        case A_DEFSYM:
            name = argv[i].a_w.w_symbol;
            break;
        default:
            break;
        }
    }
    x->sample_rate = have_rate ? rate : -1;
    const int init_rate = have_rate && rate >= 1 ? rate : 44100;
    x->sw = {1, 0, fade_length(init_rate, 64)};
    x->inputs = nullptr;
    x->in_vecs = nullptr;
    x->out_vecs = nullptr;
    x->scratch = nullptr;
    x->num_inputs = 0;
    x->num_outputs = 0;
    x->ctl_outlet = nullptr;
    x->plugin = vanto_plug;
    x->dsp_seen = false;
    x->chans = {1, 1, nullptr};
    x->vecs = vanto_vecs::tangled;
    x->consts = vanto_consts();
#if PD_FLOATSIZE == 64
    x->wide = {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr};
#endif
    x->told_left = false;
    x->told_signal = false;
    x->habit = {false, false};
    x->hint_clock = nullptr;

    x->label = mem::make<mem::string>(x->plugin->name);
    x->processor = x->plugin->create();
    x->controls = mem::make<PdUI>(name ? name->s_name : nullptr);
    if (!x->processor || !x->controls || !x->label)
        return vanto_fail(x);
    if (name) {
        try {
            // One growth at most, refused like any other allocation.
            x->label->reserve(x->label->size() + 1 + std::strlen(name->s_name));
            *x->label += ' ';
            *x->label += name->s_name;
        } catch (const std::bad_alloc &) {
            return vanto_fail(x);
        }
    }

    x->num_inputs = x->processor->getNumInputs();
    x->num_outputs = x->processor->getNumOutputs();
    if (x->num_inputs > 0) {
        x->in_vecs = vanto_array(x->num_inputs);
        x->inputs = static_cast<vanto_input *>(
            mem::alloc(static_cast<std::size_t>(x->num_inputs) * sizeof(vanto_input)));
    }
    if (x->num_outputs > 0) {
        x->out_vecs = vanto_array(x->num_outputs);
        x->scratch = vanto_array(x->num_outputs);
        if (x->scratch)
            for (int i = 0; i < x->num_outputs; i++)
                x->scratch[i] = nullptr;
    }
    if ((x->num_inputs > 0 && (!x->in_vecs || !x->inputs)) ||
        (x->num_outputs > 0 && (!x->out_vecs || !x->scratch)))
        return vanto_fail(x);
#if PD_FLOATSIZE == 64
    if (!vanto_wide_make(x->wide, x->num_inputs, x->num_outputs))
        return vanto_fail(x);
#endif

    x->processor->init(init_rate);
    try {
        x->processor->buildUserInterface(x->controls);
    } catch (const std::bad_alloc &) {
        // The registry could not grow its path for a box: no exception
        // may leave through Pd.
        return vanto_fail(x);
    }

    if (x->plugin->habit)
        x->hint_clock = clock_new(x, reinterpret_cast<t_method>(vanto_tell_habit));
    for (int i = 0; i < x->num_inputs; i++)
        inlet_new(&x->obj, &x->obj.ob_pd, &s_signal, &s_signal);
    x->ctl_outlet = outlet_new(&x->obj, nullptr);
    for (int i = 0; i < x->num_outputs; i++)
        outlet_new(&x->obj, &s_signal);
    return x;
}

static bool vanto_isfloat(const t_atom *a) {
    return a->a_type == A_FLOAT || a->a_type == A_DEFFLOAT;
}

// Whether the selector names the control at path: all of it with a
// leading "/", else its last levels, up to the path without its "/".
static bool vanto_names(const char *sel, std::size_t ls, const char *path) {
    const std::size_t lp = std::strlen(path);
    // An empty selector (or an empty path) names every control: a message
    // with the empty symbol reads or sets them all. Intended.
    if (ls == 0 || lp == 0)
        return true;
    if (sel[0] == '/')
        return lp == ls && std::memcmp(path, sel, ls) == 0;
    if (lp > ls && path[lp - ls - 1] == '/')
        return std::memcmp(path + lp - ls, sel, ls) == 0;
    return lp - 1 == ls && std::memcmp(path + 1, sel, ls) == 0;
}

static void vanto_list(t_vanto *x) {
    const PdUI *ui = x->controls;
    for (int i = 0; i < ui->count; i++) {
        const ui_elem_entry_t &e = ui->elements[i];
        const int type = static_cast<int>(e.type);
        if (!e.label || !e.value_ptr || type < 0 || type > 6)
            continue;
        t_atom args[6];
        SETSYMBOL(&args[0], gensym(e.label));
        SETFLOAT(&args[1], *e.value_ptr);
        SETFLOAT(&args[2], e.init);
        SETFLOAT(&args[3], e.min);
        SETFLOAT(&args[4], e.max);
        SETFLOAT(&args[5], e.step);
        outlet_anything(x->ctl_outlet, gensym(vanto_kinds[type]), 6, args);
    }
}

void vanto_any(t_vanto *x, t_symbol *s, int argc, t_atom *argv) {
    if (!x->processor)
        return;
    if (s == &s_bang) {
        vanto_list(x);
        return;
    }
    const char *sel = s->s_name;
    const std::size_t ls = std::strlen(sel);
    int matched = 0;
    const PdUI *ui = x->controls;
    for (int i = 0; i < ui->count; i++) {
        const ui_elem_entry_t &e = ui->elements[i];
        if (!e.label || !vanto_names(sel, ls, e.label))
            continue;
        if (argc == 0) {
            if (e.value_ptr) {
                t_atom value;
                SETFLOAT(&value, *e.value_ptr);
                outlet_anything(x->ctl_outlet, gensym(e.label), 1, &value);
            }
            matched++;
        } else if (argc == 1 && vanto_isfloat(&argv[0]) && e.value_ptr) {
            *e.value_ptr = static_cast<float>(atom_getfloat(&argv[0]));
            vanto_chans_set(x->chans, e.label, *e.value_ptr);
            matched++;
        } else {
            // Label and selector are arguments, never the format itself.
            pd_error(x, "[vanto] %s: bad control argument: %s", x->label->c_str(), sel);
        }
    }
    // A control named "active" shadows the switch: a processor that
    // declares one takes the message, and the switch is not touched.
    if (matched > 0)
        return;
    // (By name: Pd's s_float and s_list would be two more imports.)
    if (std::strcmp(sel, "float") == 0 || std::strcmp(sel, "list") == 0) {
        // [phasor~] takes its frequency here: say once where it goes.
        if (!x->told_left)
            pd_error(x, "[vanto] %s: the left inlet takes messages. %s", x->label->c_str(),
                     x->plugin->hint);
        x->told_left = true;
        return;
    }
    if (std::strcmp(sel, "active") != 0)
        return;
    if (argc == 0) {
        t_atom value;
        SETFLOAT(&value, static_cast<t_float>(x->sw.active));
        outlet_anything(x->ctl_outlet, gensym("active"), 1, &value);
    } else if (argc == 1 && vanto_isfloat(&argv[0])) {
        fade_switch_to(x->sw, whole(static_cast<float>(atom_getfloat(&argv[0]))));
    }
}

void vanto_setup(const vanto_plugin &plugin) {
    vanto_plug = &plugin;
    dsp *probe = plugin.create();
    const int outputs = probe ? probe->getNumOutputs() : 0;
    // In Pd64 this is class_new64, which a 32-bit Pd refuses with null (and
    // a Pd64 refuses the 32-bit class_new): then there is no class to set up.
    vanto_class = class_new(gensym(plugin.name), reinterpret_cast<t_newmethod>(vanto_new),
                            reinterpret_cast<t_method>(vanto_free), sizeof(t_vanto),
                            CLASS_DEFAULT | vanto_sig_setup(outputs > 0), A_GIMME, A_NULL);
    if (!vanto_class) {
        delete probe;
        return;
    }
    // A_CANT: only Pd's chain set-up, which passes the signals, reaches it.
    class_addmethod(vanto_class, reinterpret_cast<t_method>(vanto_dsp), gensym("dsp"), A_CANT,
                    A_NULL);
    class_addanything(vanto_class, vanto_any);
    // Makes the leftmost inlet a signal inlet without a scalar behind it.
    class_addmethod(vanto_class, nullfn, &s_signal, A_NULL);

    post("[vanto] %s: %d inputs, %d outputs", plugin.name, probe ? probe->getNumInputs() : 0,
         outputs);
    delete probe;
}

VANTO_END
