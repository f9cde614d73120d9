#include "pd/vanto.h"

#include <climits>
#include <new>

#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/mem.h"

static t_class *vanto_class;

// Selectors of the control descriptions, in the order of ui_elem_type_t.
static t_symbol *s_button, *s_checkbox, *s_vslider, *s_hslider, *s_nentry, *s_vbargraph,
    *s_hbargraph;

int vanto_toint(t_float v) {
    if (v >= -2147483648.0f && v < 2147483648.0f)
        return static_cast<int>(v);
    return INT_MIN;
}

static void vanto_release(t_vanto *x) {
    delete x->label;
    delete x->processor;
    delete x->controls;
    if (x->in_vecs)
        mem::release(x->in_vecs);
    if (x->out_vecs)
        mem::release(x->out_vecs);
    if (x->scratch) {
        for (int i = 0; i < x->num_outputs; i++)
            if (x->scratch[i])
                mem::release(x->scratch[i]);
        mem::release(x->scratch);
    }
}

void vanto_free(t_vanto *x) { vanto_release(x); }

// A failed creation leaves an inert object that Pd can still delete.
static t_vanto *vanto_fail(t_vanto *x) {
    vanto_release(x);
    x->processor = nullptr;
    x->controls = nullptr;
    x->label = nullptr;
    x->in_vecs = nullptr;
    x->out_vecs = nullptr;
    x->scratch = nullptr;
    return x;
}

static float **vanto_vectors(int n) {
    return static_cast<float **>(mem::alloc(static_cast<std::size_t>(n) * sizeof(float *)));
}

t_vanto *vanto_new(t_symbol *, int argc, t_atom *argv) {
    t_vanto *x = reinterpret_cast<t_vanto *>(pd_new(vanto_class));
    if (!x)
        return nullptr;
    x->active = 1;

    bool have_rate = false;
    int rate = 0;
    t_symbol *name = nullptr;
    for (int i = 0; i < argc; i++) {
        switch (argv[i].a_type) {
        case A_FLOAT:
        case A_DEFFLOAT:
            rate = vanto_toint(argv[i].a_w.w_float);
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
    int init_rate = 44100;
    x->fade_blocks = 68;
    if (have_rate && rate >= 1) {
        init_rate = rate;
        x->fade_blocks = static_cast<int>(static_cast<float>(rate) * 0.0015625f);
    }
    x->fade_left = 0;
    x->in_vecs = nullptr;
    x->out_vecs = nullptr;
    x->scratch = nullptr;
    x->num_inputs = 0;
    x->num_outputs = 0;
    x->ctl_outlet = nullptr;

    x->label = mem::make<std::string>(vanto_name);
    x->processor = vanto_create();
    x->controls = mem::make<PdUI>(name ? name->s_name : nullptr);
    if (!x->processor || !x->controls || !x->label)
        return vanto_fail(x);
    if (name) {
        try {
            *x->label += ' ';
            *x->label += name->s_name;
        } catch (const std::bad_alloc &) {
            return vanto_fail(x);
        }
    }

    x->num_inputs = x->processor->getNumInputs();
    x->num_outputs = x->processor->getNumOutputs();
    if (x->num_inputs > 0)
        x->in_vecs = vanto_vectors(x->num_inputs);
    if (x->num_outputs > 0) {
        x->out_vecs = vanto_vectors(x->num_outputs);
        x->scratch = vanto_vectors(x->num_outputs);
        if (x->scratch)
            for (int i = 0; i < x->num_outputs; i++)
                x->scratch[i] = nullptr;
    }
    if ((x->num_inputs > 0 && !x->in_vecs) ||
        (x->num_outputs > 0 && (!x->out_vecs || !x->scratch)))
        return vanto_fail(x);

    x->processor->init(init_rate);
    x->processor->buildUserInterface(x->controls);

    for (int i = 0; i < x->num_inputs; i++)
        inlet_new(&x->obj, &x->obj.ob_pd, &s_signal, &s_signal);
    x->ctl_outlet = outlet_new(&x->obj, nullptr);
    for (int i = 0; i < x->num_outputs; i++)
        outlet_new(&x->obj, &s_signal);
    return x;
}

void vanto_dsp(t_vanto *, t_signal **) {}

t_int *vanto_perform(t_int *w) { return w + 3; }

void vanto_any(t_vanto *, t_symbol *, int, t_atom *) {}

void vanto_setup() {
    vanto_class = class_new(gensym(vanto_name), reinterpret_cast<t_newmethod>(vanto_new),
                            reinterpret_cast<t_method>(vanto_free), sizeof(t_vanto),
                            CLASS_DEFAULT, A_GIMME, A_NULL);
    // A_CANT: only Pd's chain set-up, which passes the signals, reaches it.
    class_addmethod(vanto_class, reinterpret_cast<t_method>(vanto_dsp), gensym("dsp"), A_CANT,
                    A_NULL);
    class_addanything(vanto_class, vanto_any);
    // Makes the leftmost inlet a signal inlet without a scalar behind it.
    class_addmethod(vanto_class, nullfn, &s_signal, A_NULL);

    s_button = gensym("button");
    s_checkbox = gensym("checkbox");
    s_vslider = gensym("vslider");
    s_hslider = gensym("hslider");
    s_nentry = gensym("nentry");
    s_vbargraph = gensym("vbargraph");
    s_hbargraph = gensym("hbargrap");

    dsp *probe = vanto_create();
    post("[vanto] %s: %d inputs, %d outputs", vanto_name, probe ? probe->getNumInputs() : 0,
         probe ? probe->getNumOutputs() : 0);
    delete probe;
}
