// What the layer takes from Pd's signals beyond Pd 0.53: the channel
// counts and multichannel outputs of Pd 0.54 and later. The same plug-in
// file runs in 0.53, which has neither, so both are found when the
// plug-in loads, and no field that 0.53's signals lack is read there.
#pragma once

#include "m_pd.h"

// At setup: the class flags this Pd needs for multichannel signals, and
// those that let it hand an unconnected signal inlet as its number
// (vanto_sig_scalar), or 0 in a Pd without them. The leftmost inlet is
// handed so only where the chain's length can be read from an output,
// the class having some.
int vanto_sig_setup(bool outputs);
// The number behind an input handed as one (Pd 0.54 on, a signal of one
// sample whose vector is the inlet's number), or null.
const t_sample *vanto_sig_scalar(const t_signal *s);
// The length of the chain's blocks, from the "dsp" method's signals: the
// leftmost inlet's, or where that is a number the first output's (at
// sp[first_output]).
int vanto_sig_length(t_signal **sp, int first_output);
// The channels of a signal handed to the "dsp" method: 1 in a Pd
// without multichannel signals.
int vanto_sig_nchans(const t_signal *s);
// Gives an output signal of the chain its channels; Pd's multichannel
// classes allocate their outputs themselves. Nothing in older Pds.
void vanto_sig_setout(t_signal **sp, int nchans);
