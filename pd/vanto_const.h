// Inputs that Pd hands as a number: from Pd 0.54 on, a class that asks
// (vanto_sig_setup) gets an unconnected signal inlet, or one fed only
// numbers, as its inlet's number instead of a vector filled with it every
// block. The processor still reads a vector: the layer keeps one per such
// input and fills it again only in a block where the number changed. The
// number 0 (an unconnected inlet's, mostly) is read from one vector of
// zeros that every object of the plug-in shares and no one writes, so
// that objects touch fewer cache lines.
#pragma once

#include <cstring>

#include "m_pd.h"
#include "pd/vanto_sig.h"
#include "util/build.h"

VANTO_BEGIN

// One input given as a number.
struct vanto_const {
    const t_sample *scalar; // the inlet's number, where Pd keeps it
    int input;              // the processor's input it feeds
    t_sample held;          // the number the vector holds
    bool filled;            // whether the vector holds it yet
    float *vec;             // its vector in float: own, or the shared zeros
    float *own;             // the chain's block of it
#if PD_FLOATSIZE == 64
    // The same widened again, for a processor that reads Pd64's double
    // vectors (dsp_wide): the number as the staged route reads it.
    t_sample *wide;
    t_sample *own_wide;
#endif
};

// The numbers of a chain: count entries (and their vectors) in one block,
// or none.
struct vanto_consts {
    vanto_const *entry = nullptr;
    int count = 0;
#if PD_FLOATSIZE == 64
    // Whether the double vectors are read (the chain has the route on
    // them), and so filled too.
    bool widened = false;
#endif
};

// Takes the vectors of n samples, in one block, for the inputs that are
// numbers. False when that fails: then there are none.
bool vanto_const_build(vanto_consts &c, const vanto_input *inputs, int count, int n);
// The vector of the number at scalar (one of those built), or null.
float *vanto_const_vec(const vanto_consts &c, const t_sample *scalar);
#if PD_FLOATSIZE == 64
// Its double vector, or null.
t_sample *vanto_const_wide(const vanto_consts &c, const t_sample *scalar);
#endif
void vanto_const_free(vanto_consts &c);

// Whether a number changed since its vector was filled: per block,
// before anything reads the inputs.
inline bool vanto_const_stale(const vanto_consts &c) {
    for (int k = 0; k < c.count; k++) {
        const vanto_const &e = c.entry[k];
        const t_sample v = *e.scalar;
        // Compared as bits: a NaN or a signed zero is a change too.
        if (!e.filled || std::memcmp(&v, &e.held, sizeof v) != 0)
            return true;
    }
    return false;
}

// Fills the vector of each number that changed, n samples, or hands it
// the shared zeros; in Pd64 after the block's modes are set, since the
// fill rounds to float. True when a vector moved to or from the zeros:
// then the chain's arrays of vectors must follow (vanto_numbers_follow).
bool vanto_const_refresh(const vanto_consts &c, int n);

VANTO_END
