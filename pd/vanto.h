// The Pd object layer: one Pd object around one processor behind dsp.
// A plug-in built on it supplies vanto_name, vanto_hint and vanto_create
// and exports its own setup entry, which calls vanto_setup.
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
    // Whether the console was told that a number at the left inlet does
    // nothing: once per object.
    bool told_left;
};

// Supplied by the plug-in: the class name, one sentence that says where
// a number for the processor goes (the console adds it to a number at the
// left inlet and to a rate argument far from Pd's), and a new processor,
// or null when none can be made.
extern const char vanto_name[];
extern const char vanto_hint[];
dsp *vanto_create();

void vanto_setup();
t_vanto *vanto_new(t_symbol *s, int argc, t_atom *argv);
void vanto_free(t_vanto *x);
void vanto_dsp(t_vanto *x, t_signal **sp);
t_int *vanto_perform(t_int *w);
void vanto_any(t_vanto *x, t_symbol *s, int argc, t_atom *argv);

// A number as an int, the same on every build (active, rates): its
// whole-number part, saturated to the int range (the infinities too), NaN
// as 0. The conversion instruction alone differs per processor and gives
// no defined result outside the range.
int vanto_toint(t_float v);
