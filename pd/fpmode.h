// Floating-point modes of the signal arithmetic: denormal results are
// flushed to zero (and, where set, denormal operands read as zero), so a
// decaying signal never falls onto the slow denormal path. On ARM one bit
// does both.
#pragma once

#include "platform/cpu.h"
#include "platform/flavour.h"

// The bits each block sets: the Windows build flushes results only.
constexpr cpu::env_t fpmode_block_bits =
    cpu::env_flush | (flavour::block_flushes_operands ? cpu::env_flush_in : 0u);

// Sets the block's bits, keeping the others.
void fpmode_set();

// Sets the modes of the calling thread for one block, touching the
// register only when a mode is off. Nothing restores the earlier modes.
inline void fpmode_block() {
    if (__builtin_expect(!cpu::env_has<fpmode_block_bits>(), 0))
        fpmode_set();
}
