// What the layer takes from Pd's signals beyond Pd 0.53: the channel
// counts and multichannel outputs of Pd 0.54 and later. The same plug-in
// file runs in 0.53, which has neither, so both are found when the
// plug-in loads, and no field that 0.53's signals lack is read there.
#pragma once

#include "m_pd.h"
#include "util/build.h"

VANTO_BEGIN

// At setup: the class flags this Pd needs for multichannel signals, and
// those that let it hand an unconnected signal inlet as its number
// (vanto_sig_scalar), or 0 in a Pd without them. The leftmost inlet is
// handed so only where the chain's length can be read from an output,
// the class having some.
int vanto_sig_setup(bool outputs);
// An input signal as the "dsp" method is handed it.
struct vanto_input {
    t_sample *vec;          // its samples, channel after channel; null for a number
    const t_sample *scalar; // the inlet's number where Pd hands one (0.54 on), else null
    int nchans;             // 1 for a number, and in a Pd without multichannel signals
};
// Reads an input. Pd may hand an output the very signal of an input that
// no one else reads, and rewrite it: inputs are read before the outputs
// are made (vanto_sig_setout).
vanto_input vanto_sig_input(const t_signal *s);
// Whether a signal is connected to the leftmost inlet, where Pd tells:
// from 0.54 on, in a class with outputs, an unconnected leftmost inlet
// or one fed only numbers is handed as its number. False where that
// cannot be told.
bool vanto_sig_left_connected(const t_signal *left);
// The length of the chain's blocks, from the "dsp" method's signals: the
// leftmost inlet's, or where that is a number the first output's (at
// sp[first_output]).
int vanto_sig_length(t_signal **sp, int first_output);
// Gives an output signal of the chain its channels; Pd's multichannel
// classes allocate their outputs themselves. Nothing in older Pds.
void vanto_sig_setout(t_signal **sp, int nchans);

VANTO_END
