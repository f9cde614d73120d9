// Floating-point modes of the signal arithmetic: denormal results are
// flushed to zero (and, where set, denormal operands read as zero), so a
// decaying signal never falls onto the slow denormal path. On ARM one bit
// does both.
#pragma once

#include "platform/cpu.h"
#include "platform/flavour.h"
#include "util/build.h"

VANTO_BEGIN

// The bits each block sets: the Windows build flushes results only.
constexpr cpu::env_t fpmode_block_bits =
    cpu::env_flush | (flavour::block_flushes_operands ? cpu::env_flush_in : 0u);

// Sets the block's bits, keeping the others.
void fpmode_set();

// Sets the modes of the calling thread for one block, touching the
// register only when a mode is off. In the plug-in nothing restores the
// earlier modes (fpmode_scope).
inline void fpmode_block() {
    if (__builtin_expect(!cpu::env_has<fpmode_block_bits>(), 0))
        fpmode_set();
}

// Around a block: in a static build, inside a program of its own, the
// caller's register comes back as it was, status flags and all, when the
// block ends. A plug-in in Pd leaves the modes set for the blocks after
// (nothing at all here).
class fpmode_scope {
#if defined(VANTO_STATIC)
  public:
    fpmode_scope() : saved_(cpu::env_get()) {}
    ~fpmode_scope() { cpu::env_set(saved_); }
    fpmode_scope(const fpmode_scope &) = delete;
    fpmode_scope &operator=(const fpmode_scope &) = delete;

  private:
    cpu::env_t saved_;
#endif
};

VANTO_END
