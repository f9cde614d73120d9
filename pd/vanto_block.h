// The block routines of the object layer. Pd's chain holds them only
// where the object has a processor (vanto_dsp).
#pragma once

#include "m_pd.h"
#include "util/build.h"

VANTO_BEGIN

// The block routine of a one-channel chain, and of a chain of more than
// one channel.
t_int *vanto_perform(t_int *w);
t_int *vanto_perform_mc(t_int *w);
#if PD_FLOATSIZE == 64
// The same in Pd64 for a chain with the route on double vectors.
t_int *vanto_perform_routed(t_int *w);
t_int *vanto_perform_routed_mc(t_int *w);
#endif

// The routine for a chain: of an object without buffers (silence), of
// more than one channel, with inputs that Pd hands as numbers, (in Pd64)
// with the route on double vectors (vanto_wide).
t_perfroutine vanto_routine(bool silent, bool multi, bool held, bool routed);

VANTO_END
