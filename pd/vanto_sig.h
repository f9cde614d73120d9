// What the layer takes from Pd's signals beyond Pd 0.53: the channel
// counts and multichannel outputs of Pd 0.54 and later. The same plug-in
// file runs in 0.53, which has neither, so both are found when the
// plug-in loads, and no field that 0.53's signals lack is read there.
#pragma once

#include "m_pd.h"

// At setup: the class flags this Pd needs for multichannel signals, or 0
// in a Pd without them.
int vanto_sig_setup();
// The channels of a signal handed to the "dsp" method: 1 in a Pd
// without multichannel signals.
int vanto_sig_nchans(const t_signal *s);
// Gives an output signal of the chain its channels; Pd's multichannel
// classes allocate their outputs themselves. Nothing in older Pds.
void vanto_sig_setout(t_signal **sp, int nchans);
