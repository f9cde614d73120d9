// x86 with SSE2 (x86-64, and i686 built with -msse2 -mfpmath=sse): MXCSR
// holds flush-to-zero (FTZ), denormals-are-zero (DAZ) and the rounding
// mode. Tininess is detected after rounding.
#pragma once

#include <cfloat>

#include <cpuid.h>
#include <immintrin.h>

#include "platform/v4.h"
#include "platform/v8.h"

namespace cpu {

using env_t = unsigned int;

constexpr env_t env_flush = 0x8000;    // FTZ
constexpr env_t env_flush_in = 0x0040; // DAZ
constexpr env_t env_round_mask = 0x6000;
constexpr env_t env_round_nearest = 0x0000, env_round_down = 0x2000, env_round_up = 0x4000,
                env_round_zero = 0x6000;
constexpr env_t env_status = 0x003F; // the exception flags

inline env_t env_get() { return _mm_getcsr(); }
inline void env_set(env_t v) { _mm_setcsr(v); }

// Early SSE processors fault when DAZ is set: the MXCSR mask saved by
// fxsave tells whether the bit exists (a zero mask means the default,
// which lacks it).
__attribute__((target("fxsr"))) inline bool flush_in_supported() {
    alignas(16) unsigned char area[512] = {};
    _fxsave(area);
    const unsigned int mask =
        static_cast<unsigned int>(area[28]) | static_cast<unsigned int>(area[29]) << 8 |
        static_cast<unsigned int>(area[30]) << 16 | static_cast<unsigned int>(area[31]) << 24;
    return (mask & env_flush_in) != 0;
}

// Reading MXCSR waits for the floating-point work in flight and, on some
// processors, costs as much as a dozen samples; arithmetic tells the same
// for the bits that matter: half of FLT_MIN comes out as the bits of 0
// only under FTZ (its bits, as a comparison would read the subnormal as 0
// under DAZ), and the smallest subnormal compares equal to 0 only under
// DAZ. (The flushed product raises the underflow and inexact flags, as
// any flushed result does; hosts mask both.)
template <env_t bits> inline bool env_has() {
    __m128 tiny = _mm_set_ss(FLT_MIN), half = _mm_set_ss(0.5f);
    __m128 sub = _mm_castsi128_ps(_mm_cvtsi32_si128(1));
    asm("" : "+x"(tiny), "+x"(half), "+x"(sub)); // at run time, under the current modes
    const bool ftz =
        !(bits & env_flush) || _mm_cvtsi128_si32(_mm_castps_si128(_mm_mul_ss(tiny, half))) == 0;
    const bool daz = !(bits & env_flush_in) || _mm_comieq_ss(sub, _mm_setzero_ps()) != 0;
    return ftz && daz;
}

inline void opaque(float &v) { asm("" : "+x"(v)); }

// Whether the processor and the system run AVX2, asked of the processor
// itself (the compiler's own check needs its runtime's __cpu_model, which
// not every link provides): cpuid leaf 1 for AVX and for OSXSAVE, the
// system's use of xsave; xgetbv for the register state it saves, XMM and
// YMM both; leaf 7 for AVX2.
inline bool avx2_supported() {
    unsigned int a, b, c, d;
    __cpuid(0, a, b, c, d);
    if (a < 7)
        return false;
    __cpuid(1, a, b, c, d);
    constexpr unsigned int osxsave = 1u << 27, avx = 1u << 28;
    if ((c & (osxsave | avx)) != (osxsave | avx))
        return false;
    unsigned int xcr0, xcr0_high;
    asm volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    (void)xcr0_high;
    if ((xcr0 & 6u) != 6u)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & 1u << 5) != 0;
}

// The lanes one and two samples later: lane 3 (lanes 2-3) of before, then
// the first lanes of v. Two byte shifts and an or; the compilers' own
// shuffles take six instructions here without SSSE3.
inline i4 later(i4 before, i4 v) {
    const __m128i b = reinterpret_cast<__m128i>(before), x = reinterpret_cast<__m128i>(v);
    return reinterpret_cast<i4>(_mm_or_si128(_mm_slli_si128(x, 4), _mm_srli_si128(b, 12)));
}
inline i4 later2(i4 before, i4 v) {
    const __m128i b = reinterpret_cast<__m128i>(before), x = reinterpret_cast<__m128i>(v);
    return reinterpret_cast<i4>(_mm_or_si128(_mm_slli_si128(x, 8), _mm_srli_si128(b, 8)));
}

// Four doubles rounded to float, and four floats widened, under MXCSR.
inline f4 from_doubles(const double *p) {
#if defined(__AVX__)
    return reinterpret_cast<f4>(_mm256_cvtpd_ps(_mm256_loadu_pd(p)));
#else
    const __m128 lo = _mm_cvtpd_ps(_mm_loadu_pd(p)), hi = _mm_cvtpd_ps(_mm_loadu_pd(p + 2));
    return reinterpret_cast<f4>(_mm_movelh_ps(lo, hi));
#endif
}
inline void to_doubles(double *p, f4 v) {
    const __m128 f = reinterpret_cast<__m128>(v);
#if defined(__AVX__)
    _mm256_storeu_pd(p, _mm256_cvtps_pd(f));
#else
    _mm_storeu_pd(p, _mm_cvtps_pd(f));
    _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
#endif
}

inline int lanes_mask(i4 m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)); }
inline bool all_lanes(i4 m) { return lanes_mask(m) == 15; }
inline bool any_lane(i4 m) { return lanes_mask(m) != 0; }

// Eight lanes in one register (platform/v8.h) where AVX is compiled in.
#if defined(__AVX__)
constexpr bool one_register8 = true;
inline int lanes_mask(i8 m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)); }
inline bool all_lanes(i8 m) { return lanes_mask(m) == 0xFF; }
// Eight doubles rounded to float, and eight floats widened, under MXCSR.
inline f8 from_doubles8(const double *p) {
    const __m256 lo = _mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(p)));
    return reinterpret_cast<f8>(
        _mm256_insertf128_ps(lo, _mm256_cvtpd_ps(_mm256_loadu_pd(p + 4)), 1));
}
inline void to_doubles8(double *p, f8 v) {
    const __m256 f = reinterpret_cast<__m256>(v);
    _mm256_storeu_pd(p, _mm256_cvtps_pd(_mm256_castps256_ps128(f)));
    _mm256_storeu_pd(p + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)));
}
#else
constexpr bool one_register8 = false;
#endif

} // namespace cpu
