// The crossfade of one block, apart from the host: its weights and the
// mix. f is the share of the state being left, g = 1 - f that of the
// state being entered; with unequal channel counts the switched-off state
// is silence. Per sample, channels in order:
//   g = 1 - f; out = wet * g + in * f (switching on, equal counts)
//              out = wet * g (on, unequal), in * g + wet * f (off, equal),
//              out = wet * f (off, unequal); then f = f - s.
// Every operation is one 32-bit rounding, in this order.
#pragma once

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
