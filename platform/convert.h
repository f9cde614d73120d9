// Doubles rounded to float and floats widened to double, `lanes` samples
// a call, by the hardware's conversions under the modes in force. Each
// call also tells the lanes whose result those modes may have changed:
// bit k of its result for lane k, for the caller to convert again by
// exact steps (platform/exact.h, which also holds the boundary below).
// The test reads the samples' patterns as integers, so no compare meets
// an operand that denormals-are-zero reads as zero.
//
// A double is told where 0 < |v| < FLT_MIN (SSE2: also |v| = FLT_MIN): the
// float is subnormal or zero, which flush-to-zero would flush, and a
// double subnormal is itself read as zero under denormals-are-zero. A
// float is told where it is subnormal: exponent bits 0, mantissa not.
//
// Sixteen lanes a call, by SSE2 (the x86-64 baseline), or by AVX2 where
// it is compiled in (the vex build of pd/vanto_stages.cpp) in fewer
// instructions. Pd64's builds are for x86-64; another processor would
// need its own conversions here.
#pragma once

#include <cstdint>

#include "platform/exact.h"

#if !defined(__SSE2__)
#error "tirovane: Pd64's stage conversions are written for SSE2 (x86-64)"
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

namespace convert {

namespace sse2 {

// Both tests below are 0 < t < bound on t, the pattern shifted left by
// one (without its sign). t - 1 wraps a zero to the top, so the two
// compares are one unsigned compare of t - 1 with bound - 1; SSE2's
// compares are signed, and adding 2^31 (2^63 for doubles) to both sides
// flips their sign bits, which turns it into a signed compare.

// Four doubles rounded into out; the lanes told set (all ones).
inline __m128i narrow4(const double *in, float *out) {
    const __m128d a = _mm_loadu_pd(in), b = _mm_loadu_pd(in + 2);
    _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)));
    // t - 1 + 2^63 in 64 bits; of its high word alone the test is
    // t - 1 < FLT_MIN's t, so FLT_MIN is told too.
    const __m128i top = _mm_set1_epi64x(0x7fffffffffffffff);
    const __m128i ta = _mm_add_epi64(_mm_slli_epi64(_mm_castpd_si128(a), 1), top);
    const __m128i tb = _mm_add_epi64(_mm_slli_epi64(_mm_castpd_si128(b), 1), top);
    const __m128i high = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(ta), _mm_castsi128_ps(tb), _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_cmplt_epi32(high,
                           _mm_set1_epi32(static_cast<int>(
                               static_cast<std::uint32_t>(least_normal_dt >> 32) ^ 0x80000000u)));
}

// Four floats widened into out; the subnormal lanes set: t < FLT_MIN's.
inline __m128i widen4(const float *in, double *out) {
    const __m128 f = _mm_loadu_ps(in);
    _mm_storeu_pd(out, _mm_cvtps_pd(f));
    _mm_storeu_pd(out + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
    const __m128i t =
        _mm_add_epi32(_mm_slli_epi32(_mm_castps_si128(f), 1), _mm_set1_epi32(0x7fffffff));
    return _mm_cmplt_epi32(t, _mm_set1_epi32(static_cast<int>((least_normal_t - 1) ^ 0x80000000u)));
}

// The lanes set in four groups' masks, 4g + i for lane i of group g: one
// test of all sixteen first, as there are seldom any.
inline unsigned lanes_of(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    const __m128i any = _mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3));
    if (__builtin_expect(_mm_movemask_ps(_mm_castsi128_ps(any)) == 0, 1))
        return 0;
    const auto bits = [](__m128i m) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(m)));
    };
    return bits(m0) | bits(m1) << 4 | bits(m2) << 8 | bits(m3) << 12;
}

} // namespace sse2

constexpr int lanes = 16;

#if defined(__AVX2__)
// The same conversions four doubles (eight floats) an instruction, and
// the same tests, doubles' on whole 64-bit lanes: t - 1 + 2^63 against
// FLT_MIN's t - 1 + 2^63 by AVX2's signed 64-bit compare, so FLT_MIN
// itself is not told. The functions are for one object's entries only,
// inlined there (pd/vanto_stages.cpp).
namespace avx2 {

inline __m256i narrow4(const double *in, float *out) {
    const __m256d a = _mm256_loadu_pd(in);
    _mm_storeu_ps(out, _mm256_cvtpd_ps(a));
    const __m256i t = _mm256_add_epi64(_mm256_slli_epi64(_mm256_castpd_si256(a), 1),
                                       _mm256_set1_epi64x(0x7fffffffffffffff));
    return _mm256_cmpgt_epi64(
        _mm256_set1_epi64x(static_cast<long long>((least_normal_dt - 1) ^ 0x8000000000000000u)), t);
}

inline __m256i widen8(const float *in, double *out) {
    _mm256_storeu_pd(out, _mm256_cvtps_pd(_mm_loadu_ps(in)));
    _mm256_storeu_pd(out + 4, _mm256_cvtps_pd(_mm_loadu_ps(in + 4)));
    const __m256i t =
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_castps_si256(_mm256_loadu_ps(in)), 1),
                         _mm256_set1_epi32(0x7fffffff));
    return _mm256_cmpgt_epi32(
        _mm256_set1_epi32(static_cast<int>((least_normal_t - 1) ^ 0x80000000u)), t);
}

inline bool none(__m256i m) { return _mm256_testz_si256(m, m) != 0; }

inline unsigned narrow_groups(const double *in, float *out) {
    const __m256i m0 = narrow4(in, out), m1 = narrow4(in + 4, out + 4),
                  m2 = narrow4(in + 8, out + 8), m3 = narrow4(in + 12, out + 12);
    if (__builtin_expect(none(_mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3))),
                         1))
        return 0;
    const auto bits = [](__m256i m) {
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(m)));
    };
    return bits(m0) | bits(m1) << 4 | bits(m2) << 8 | bits(m3) << 12;
}

inline unsigned widen_groups(const float *in, double *out) {
    const __m256i m0 = widen8(in, out), m1 = widen8(in + 8, out + 8);
    if (__builtin_expect(none(_mm256_or_si256(m0, m1)), 1))
        return 0;
    const auto bits = [](__m256i m) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
    };
    return bits(m0) | bits(m1) << 8;
}

} // namespace avx2
#endif

// The conversions of this build: AVX2's where it is compiled in.
inline unsigned narrow(const double *in, float *out) {
#if defined(__AVX2__)
    return avx2::narrow_groups(in, out);
#else
    return sse2::lanes_of(sse2::narrow4(in, out), sse2::narrow4(in + 4, out + 4),
                          sse2::narrow4(in + 8, out + 8), sse2::narrow4(in + 12, out + 12));
#endif
}

inline unsigned widen(const float *in, double *out) {
#if defined(__AVX2__)
    return avx2::widen_groups(in, out);
#else
    return sse2::lanes_of(sse2::widen4(in, out), sse2::widen4(in + 4, out + 4),
                          sse2::widen4(in + 8, out + 8), sse2::widen4(in + 12, out + 12));
#endif
}

} // namespace convert
