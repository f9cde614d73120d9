// The Pd object layer: one Pd object around one processor behind dsp.
// A plug-in built on it supplies vanto_name and vanto_create and exports
// its own setup entry, which calls vanto_setup.
#pragma once

#include <string>

#include "m_pd.h"

class dsp;
class PdUI;

struct t_vanto {
    t_object obj;
    dsp *processor;
    PdUI *controls;
    std::string *label;
    int active;
    int fade_left;
    int fade_blocks;
    int sample_rate;
    int num_inputs;
    int num_outputs;
    float **in_vecs;
    float **out_vecs;
    float **scratch;
    t_outlet *ctl_outlet;
    // Whether a chain was set up yet: the first one checks the rate.
    bool dsp_seen;
};

// Supplied by the plug-in: the class name and a new processor, or null
// when none can be made.
extern const char vanto_name[];
dsp *vanto_create();

void vanto_setup();
t_vanto *vanto_new(t_symbol *s, int argc, t_atom *argv);
void vanto_free(t_vanto *x);
void vanto_dsp(t_vanto *x, t_signal **sp);
t_int *vanto_perform(t_int *w);
void vanto_any(t_vanto *x, t_symbol *s, int argc, t_atom *argv);

// Truncation toward zero to a 32-bit int; values that do not fit, NaN
// and the infinities give INT_MIN, as the x86 conversion does, instead of
// undefined behaviour.
int vanto_toint(t_float v);
