// Floating-point modes of the signal arithmetic: denormal results are
// flushed to zero (and, where set, denormal operands read as zero), so a
// decaying signal never falls onto the slow denormal path.
#pragma once

// Sets the modes of the calling thread for one block. Nothing restores
// the earlier modes.
void fpmode_block();

// The MXCSR bits each block sets, from the platform's file.
extern const unsigned int fpmode_block_bits;
