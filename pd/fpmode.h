// Floating-point modes of the signal arithmetic: denormal results are
// flushed to zero (and, where set, denormal operands read as zero), so a
// decaying signal never falls onto the slow denormal path.
#pragma once

#include <cfloat>

#include <emmintrin.h>

constexpr unsigned int fpmode_ftz = 0x8000; // MXCSR flush-to-zero
constexpr unsigned int fpmode_daz = 0x0040; // MXCSR denormals-are-zero

// The bits each block sets: the Windows build sets flush-to-zero only
// (FPMODE_BLOCK_DAZ comes from the build, per platform).
constexpr unsigned int fpmode_block_bits = fpmode_ftz | (FPMODE_BLOCK_DAZ ? fpmode_daz : 0u);

// Sets the block's bits in MXCSR, keeping the others.
void fpmode_set();

// Sets the modes of the calling thread for one block. Nothing restores
// the earlier modes. Reading MXCSR waits for the floating-point work in
// flight and, on some processors, costs as much as a dozen samples;
// arithmetic tells the same for the bits that matter: half of FLT_MIN
// comes out as the bits of 0 only under flush-to-zero (its bits, as a
// comparison would read the subnormal as 0 under denormals-are-zero), and
// the smallest subnormal compares equal to 0 only under denormals-are-
// zero. The register is read and written only when a mode is off. (The
// flushed product raises the underflow and inexact flags, as any flushed
// result does; Pd masks both.)
inline void fpmode_block() {
    __m128 tiny = _mm_set_ss(FLT_MIN), half = _mm_set_ss(0.5f);
    __m128 sub = _mm_castsi128_ps(_mm_cvtsi32_si128(1));
    asm("" : "+x"(tiny), "+x"(half), "+x"(sub)); // at run time, under the current modes
    const bool ftz = _mm_cvtsi128_si32(_mm_castps_si128(_mm_mul_ss(tiny, half))) == 0;
    const bool daz = !(fpmode_block_bits & fpmode_daz) || _mm_comieq_ss(sub, _mm_setzero_ps()) != 0;
    if (__builtin_expect(!(ftz && daz), 0))
        fpmode_set();
}
