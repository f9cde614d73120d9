// Pd64: the layer and its processors compute in float, as in every other
// Pd, on copies of the host's double vectors. Inputs are rounded to float
// at the start of a block and outputs widened at its end, so a Pd64 patch
// gives the samples of the same patch in a 32-bit Pd. A processor that
// computes on the double vectors itself with the same bits (dsp_wide)
// is handed Pd's vectors instead in the blocks that only compute.
#pragma once

#include "m_pd.h"
#include "util/build.h"

#if PD_FLOATSIZE == 64
#include "platform/paths.h"

VANTO_BEGIN

class dsp_wide;

// One signal of the chain: Pd's double vector and its float stage.
struct vanto_wide_sig {
    t_sample *vec;
    float *stage;
    int count; // samples of the signal, all its channels
};

// The stages of an object's chain: one record per input signal, then per
// output signal, and the stages of one chain in one block. In the same
// block, the route without stages: each channel's computation on double
// vectors, and the vectors each reads and writes (channel after channel,
// as the layer's float vectors lie), taken where the chain takes it.
struct vanto_wide {
    vanto_wide_sig *sig;
    int inputs;
    int outputs;
    void *pool;
    // Null where the chain has no such route.
    dsp_wide **route;
    t_sample **ins;
    t_sample **outs;
};

// The records, at creation: false when they cannot be had.
bool vanto_wide_make(vanto_wide &w, int inputs, int outputs);
// Records the chain's signal k (inputs, then outputs): Pd's vector of
// count samples. Once all are recorded, takes the float stages for them
// and room for the route of nchans channels in one block: false when
// that fails. The stage of signal k is sig[k].stage; the route is null
// until the chain takes it (vanto_chain.cpp).
void vanto_wide_record(vanto_wide &w, int k, t_sample *vec, int count);
bool vanto_wide_stage(vanto_wide &w, int nchans);
// Where the staged block keeps the route's computations (nchans entries),
// for the chain to fill; route points there once it is taken.
dsp_wide **vanto_wide_room(const vanto_wide &w);
// Releases the stages (no chain has them), or everything.
void vanto_wide_unstage(vanto_wide &w);
void vanto_wide_free(vanto_wide &w);

// Per block: the inputs rounded into their stages; the output stages
// widened into Pd's vectors; or Pd's output vectors cleared.
void vanto_wide_in(const vanto_wide &w);
void vanto_wide_out(const vanto_wide &w);
void vanto_wide_zero(const vanto_wide &w);
// One sample rounded to float as the inputs are, and a float widened as
// the outputs are.
float vanto_wide_narrow(double v);
double vanto_wide_widen(float f);

// The conversions, a vector twin (pd/vanto_stages.h): takes the path for
// them where it runs (else plain) and returns the one before, for the
// tests to run each. By its C name, for them to find it in a plug-in
// (none in a static build, whose only C name is its setup entry).
#if !defined(VANTO_STATIC)
extern "C" paths::Path vanto_wide_take(paths::Path p);
#endif

VANTO_END
#endif
