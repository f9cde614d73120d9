// The Pd object layer: one Pd object around one processor behind dsp.
// A plug-in built on it supplies vanto_name, vanto_hint and vanto_create
// and exports its own setup entry, which calls vanto_setup.
#pragma once

#include "m_pd.h"
#include "pd/vanto_const.h"
#include "pd/vanto_sig.h"
#include "util/mem.h"

class dsp;
class PdUI;

// A channel beyond the first of a multichannel chain: a processor of its
// own, and the registry through which its controls follow the first's.
struct vanto_chan {
    dsp *processor;
    PdUI *controls;
};

#if PD_FLOATSIZE == 64
// Pd64 hands double vectors: the layer computes in float copies of them,
// rounded on the way in and widened on the way out. One entry per input
// signal, then per output signal.
struct vanto_wide {
    t_sample *vec;
    float *stage;
    int count; // samples of the signal, all its channels
};
#else
static_assert(sizeof(t_sample) == sizeof(float), "the layer computes in the host's vectors");
#endif

// How a chain's output vectors lie against its other vectors.
enum class vanto_vecs : unsigned char {
    // No output shares memory with another vector: the processor computes
    // straight into the outlets.
    apart,
    // Each output that shares memory is the very vector of an input of its
    // own channel, and the processor may compute in place: straight into
    // the outlets too.
    in_place,
    // Each output that shares memory is the very vector of an input or an
    // output (Pd reuses the vectors of inputs no one else reads): through
    // the scratch buffers; fades go channel after channel.
    shared,
    // Some output overlaps another vector in part. No Pd lays vectors out
    // so, other hosts may: through the scratch buffers; fades go sample by
    // sample, as the rule reads.
    tangled,
};

struct t_vanto {
    t_object obj;
    dsp *processor;
    PdUI *controls;
    mem::string *label;
    int active;
    int fade_left;
    int fade_blocks;
    int sample_rate;
    int num_inputs;
    int num_outputs;
    // The chain's inputs as Pd handed them (num_inputs entries).
    vanto_input *inputs;
    float **in_vecs;
    float **out_vecs;
    float **scratch;
    t_outlet *ctl_outlet;
    // Whether a chain was set up yet: the first one checks the rate.
    bool dsp_seen;
    // Channels of the chain (1 unless Pd hands multichannel signals); the
    // vector arrays hold nchans groups of num_inputs or num_outputs,
    // channel after channel, with room for chans_room groups.
    int nchans;
    int chans_room;
    vanto_chan *chans; // nchans - 1 channels after the first, or null
    // How the chain's vectors lie, found when the chain is built (they
    // change only then), and whether the processor may compute on them in
    // place (vanto_setup).
    vanto_vecs vecs;
    bool in_place;
    // The chain's inputs that Pd hands as numbers, with a vector each.
    vanto_consts consts;
#if PD_FLOATSIZE == 64
    vanto_wide *wide; // num_inputs + num_outputs entries
    float *wide_pool; // the stages of the chain, one block
#endif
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

// in_place: the processor gives the same outputs when an output vector is
// one of the same call's input vectors, because it reads each sample's
// inputs before it writes that sample's outputs and reads no earlier
// sample's inputs after. Without it, an outlet on an input's vector gets
// the processor's outputs through a scratch buffer, copied.
void vanto_setup(bool in_place = false);
t_vanto *vanto_new(t_symbol *s, int argc, t_atom *argv);
void vanto_free(t_vanto *x);
void vanto_dsp(t_vanto *x, t_signal **sp);
t_int *vanto_perform(t_int *w);
// The block routine of a chain of more than one channel.
t_int *vanto_perform_mc(t_int *w);
void vanto_any(t_vanto *x, t_symbol *s, int argc, t_atom *argv);

// A number as an int, the same on every build (active, rates): its
// whole-number part, saturated to the int range (the infinities too), NaN
// as 0. The conversion instruction alone differs per processor and gives
// no defined result outside the range.
int vanto_toint(t_float v);
