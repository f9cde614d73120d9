// Inputs that Pd hands as a number: from Pd 0.54 on, a class that asks
// (vanto_sig_setup) gets an unconnected signal inlet, or one fed only
// numbers, as its inlet's number instead of a vector filled with it every
// block. The processor still reads a vector: the layer keeps one per such
// input and fills it again only in a block where the number changed.
#pragma once

#include <cstring>

#include "m_pd.h"

struct t_vanto;

// One input given as a number.
struct vanto_const {
    const t_sample *scalar; // the inlet's number, where Pd keeps it
    t_sample held;          // the number the vector holds
    bool filled;            // whether the vector holds it yet
    float *vec;             // the chain's block of it, in float
};

// Records the chain's inputs that are numbers (input i is sp[i + 1]) and
// takes their vectors of n samples in one block. False when that fails.
bool vanto_const_build(t_vanto *x, t_signal **sp, int n);
// The vector of input i where it is a number, else null.
float *vanto_const_vec(const t_vanto *x, int i, t_signal **sp);
void vanto_const_free(t_vanto *x);

// Whether a number changed since its vector was filled: per block,
// before anything reads the inputs.
inline bool vanto_const_stale(const vanto_const *consts, int count) {
    for (int k = 0; k < count; k++) {
        const vanto_const &c = consts[k];
        const t_sample v = *c.scalar;
        // Compared as bits: a NaN or a signed zero is a change too.
        if (!c.filled || std::memcmp(&v, &c.held, sizeof v) != 0)
            return true;
    }
    return false;
}

// Fills the vector of each number that changed, n samples; in Pd64
// after the block's modes are set, since the fill rounds to float.
void vanto_const_refresh(vanto_const *consts, int count, int n);
