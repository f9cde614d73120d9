// Pd64: the layer and its processors compute in float, as in every other
// Pd, on copies of the host's double vectors. Inputs are rounded to float
// at the start of a block and outputs widened at its end, so a Pd64 patch
// gives the samples of the same patch in a 32-bit Pd.
#pragma once

#include "m_pd.h"

#if PD_FLOATSIZE == 64
#include "platform/paths.h"

struct t_vanto;

// Records the chain's signal k (inputs, then outputs) of count samples
// and, once all are recorded, takes the float stages for them in one
// block: false when that fails. The stage of signal k is wide[k].stage.
void vanto_wide_record(t_vanto *x, int k, t_signal *s, int count);
bool vanto_wide_stage(t_vanto *x);
void vanto_wide_free(t_vanto *x);

// Per block: the inputs rounded into their stages; the output stages
// widened into Pd's vectors; or Pd's output vectors cleared.
void vanto_wide_in(const t_vanto *x);
void vanto_wide_out(const t_vanto *x);
void vanto_wide_zero(const t_vanto *x);
// One sample rounded to float as the inputs are.
float vanto_wide_narrow(double v);

// The conversions, a vector twin (pd/vanto_stages.h): takes the path for
// them where it runs (else plain) and returns the one before, for the
// tests to run each. By its C name, for them to find it in a plug-in.
extern "C" paths::Path vanto_wide_take(paths::Path p);
#endif
