// The Pd object layer: one Pd object around one processor behind dsp.
// A plug-in built on it hands vanto_setup its vanto_plugin
// (pd/vanto_plugin.h) from its own exported setup entry.
#pragma once

#include "m_pd.h"
#include "pd/fade.h"
#include "pd/vanto_chans.h"
#include "pd/vanto_const.h"
#include "pd/vanto_habit.h"
#include "pd/vanto_plugin.h"
#include "pd/vanto_sig.h"
#include "pd/vanto_wide.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

class dsp;
class PdUI;

#if PD_FLOATSIZE != 64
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
    // active, fade_left and fade_blocks: the switch and its fade.
    fade_switch sw;
    int sample_rate;
    int num_inputs;
    int num_outputs;
    // The chain's inputs as Pd handed them (num_inputs entries).
    vanto_input *inputs;
    // The vector arrays hold chans.count groups of num_inputs or
    // num_outputs, channel after channel, with room for chans.room groups.
    float **in_vecs;
    float **out_vecs;
    float **scratch;
    t_outlet *ctl_outlet;
    const vanto_plugin *plugin;
    // Whether a chain was set up yet: the first one checks the rate.
    bool dsp_seen;
    // Channels of the chain (1 unless Pd hands multichannel signals).
    vanto_chans chans;
    // How the chain's vectors lie, found when the chain is built (they
    // change only then).
    vanto_vecs vecs;
    // The chain's inputs that Pd hands as numbers, with a vector each.
    vanto_consts consts;
#if PD_FLOATSIZE == 64
    // Pd64 hands double vectors: the layer computes in float stages of
    // them, rounded on the way in and widened on the way out.
    vanto_wide wide;
#endif
    // Whether the console was told that a number at the left inlet does
    // nothing, or that its signal is not used: once per object each.
    bool told_left;
    bool told_signal;
    // The plug-in's habit (vanto_plugin): seen in a block, said by the
    // clock after it; no clock where the plug-in has none.
    vanto_habit_state habit;
    t_clock *hint_clock;
};

void vanto_setup(const vanto_plugin &plugin);
t_vanto *vanto_new(t_symbol *s, int argc, t_atom *argv);
void vanto_free(t_vanto *x);
void vanto_dsp(t_vanto *x, t_signal **sp);
void vanto_any(t_vanto *x, t_symbol *s, int argc, t_atom *argv);

// Releases the scratch buffers and their array: the object is silent
// from then on.
void vanto_scratch_free(t_vanto *x);
// Points the chain's vectors of the inputs handed as numbers at their
// vectors again, after one moved (vanto_const_refresh).
void vanto_numbers_follow(t_vanto *x);

VANTO_END
