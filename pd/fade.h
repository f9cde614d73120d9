// The crossfade of one block, apart from the host: its weights and the
// mix. f is the share of the state being left, g = 1 - f that of the
// state being entered; with unequal channel counts the switched-off state
// is silence. Per sample, channels in order:
//   g = 1 - f; out = wet * g + in * f (switching on, equal counts)
//              out = wet * g (on, unequal), in * g + wet * f (off, equal),
//              out = wet * f (off, unequal); then f = f - s.
// Every operation is one 32-bit rounding, in this order.
#pragma once

#include "util/build.h"

VANTO_BEGIN

struct fade_weights {
    float f; // at the block's first sample
    float s; // taken from f after each sample
};

// The weights of a fading block with `left` blocks of the fade to go
// (before this one), out of fade_blocks, for blocks of n samples:
// d = 1 / fade_blocks, f = left * d, s = d / n.
inline fade_weights fade_start(int fade_blocks, int left, int n) {
    const float d = 1.0f / static_cast<float>(fade_blocks);
    return {static_cast<float>(left) * d, d / static_cast<float>(n)};
}

// The blocks left of a fade, `left` of from_blocks, carried over into a
// chain whose fade is to_blocks long (another block size): the fade goes
// on from the share of the state left that it had reached, left /
// from_blocks, in time. That is the largest count whose first weight,
// as fade_start computes it, is not above the one the next block would
// have had, so the share of the state left never grows: about left *
// to_blocks / from_blocks, rounded down. 0 (the fade is over) where
// to_blocks is 0 or less, or no block of the new fade is that low.
int fade_carry(int left, int from_blocks, int to_blocks);

// The switch: whether the processor's outputs are wanted, and the fade
// toward that state. Every "active" message restarts the fade, also to
// the state it is in (the output dips); a chain sets its length.
struct fade_switch {
    int active;      // 0: switched off; any other value: processing
    int fade_left;   // blocks of the fade still to run; 0: none runs
    int fade_blocks; // blocks of a whole fade
};

// The blocks of n samples in a tenth of a second at rate, in float
// arithmetic: rate * 0.1 / n, its whole part. At creation the chain's
// block is not known yet, and n is Pd's 64 (which gives the value of rate
// * 0.0015625 for every int rate: checked exhaustively).
int fade_length(int rate, int n);

// A switch to the given state, with its fade of fade_blocks blocks.
inline void fade_switch_to(fade_switch &s, int active) {
    s.active = active;
    s.fade_left = s.fade_blocks;
}

// A chain of blocks of n samples (n > 0) at rate: the fade's length for
// them, and a fade under way goes on from where it was (fade_carry).
void fade_rechain(fade_switch &s, int rate, int n);

// Whether the coming block fades. A chain with blocks longer than a fade
// (fade_blocks 0) switches at once: the fade ends here.
inline bool fade_pending(fade_switch &s) {
    if (s.fade_left <= 0)
        return false;
    if (s.fade_blocks > 0)
        return true;
    s.fade_left = 0;
    return false;
}

// The weights of the fading block of n samples that comes, which it
// counts off. (A rebuilt chain carries fade_left over within fade_blocks;
// the bound keeps the weights within 0 to 1 whatever set them.)
inline fade_weights fade_next(fade_switch &s, int n) {
    const int left = s.fade_left < s.fade_blocks ? s.fade_left : s.fade_blocks;
    s.fade_left = left - 1;
    return fade_start(s.fade_blocks, left, n);
}

// What a fading block mixes: which way it fades, what the switched-off
// state is, and in which order the vectors may be read and written.
struct fade_kind {
    bool on;  // toward the processed signal (switching on), else away from it
    bool dry; // the switched-off state is the dry input (equal counts), else silence
    // Every output vector either is the same vector as an input or another
    // output or shares no memory with any of them, as Pd's are: then the
    // mix may go channel after channel; otherwise it goes sample by sample,
    // as the rule reads.
    bool whole;
};

// Mixes n samples of `channels` channels by the rule above.
void fade_mix(float *const *out, float *const *wet, float *const *in, int channels, fade_kind kind,
              int n, fade_weights w);

VANTO_END
