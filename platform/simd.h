// Portable operations on four lanes (platform/v4.h) and eight
// (platform/v8.h), built on the compilers' vector extensions; the few
// that need an instruction of their own come from platform/cpu.h.
#pragma once

#include <cstring>

#include "platform/cpu.h"
#include "platform/v4.h"
#include "platform/v8.h"

namespace simd {

template <class V = f4> inline V load(const float *p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline i4 load_bits(const float *p) {
    i4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> inline void store(float *p, V v) { std::memcpy(p, &v, sizeof v); }

inline f4 splat(float x) { return f4{x, x, x, x}; }
inline i4 splat_bits(std::int32_t x) { return i4{x, x, x, x}; }

inline i4 as_int(f4 v) { return reinterpret_cast<i4>(v); }
inline f4 as_float(i4 v) { return reinterpret_cast<f4>(v); }

// Lanes where m is set from a, the others from b.
inline f4 select(i4 m, f4 a, f4 b) { return as_float((m & as_int(a)) | (~m & as_int(b))); }
inline f4 abs(f4 v) { return as_float(as_int(v) & 0x7FFFFFFF); }
// The larger of a and b, lane by lane (b where they compare equal or
// either is NaN: SSE's maxps, which the compiler picks for this form).
inline f4 max(f4 a, f4 b) { return a > b ? a : b; }

// The lanes one sample later: lane 3 of before, then lanes 0-2 of v.
inline i4 later(i4 before, i4 v) { return cpu::later(before, v); }
inline f4 later(f4 before, f4 v) { return as_float(cpu::later(as_int(before), as_int(v))); }
// Two samples later: lanes 2-3 of before, then lanes 0-1 of v.
inline f4 later2(f4 before, f4 v) { return as_float(cpu::later2(as_int(before), as_int(v))); }
inline f4 last(f4 v) { return __builtin_shufflevector(v, v, 3, 3, 3, 3); }

using cpu::all_lanes;
using cpu::any_lane;
using cpu::lanes_mask;

// The lanes of a vector type, four or eight; eight lanes from two fours
// (lo, then hi); and four lanes as V, twice over for eight.
template <class V> constexpr int width = static_cast<int>(sizeof(V) / sizeof(float));
template <class V> V join(f4 lo, f4 hi);
template <class V> inline V spread(f4 x) { return join<V>(x, x); }
template <> inline f4 spread<f4>(f4 x) { return x; }
// The lower and upper four lanes: of four lanes, both are the four.
inline f4 lower(f4 v) { return v; }
inline f4 upper(f4 v) { return v; }

// Eight lanes where they are one register (cpu::one_register8), and their
// few operations.
#if defined(__AVX__)
template <> inline f8 join<f8>(f4 lo, f4 hi) {
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
inline f8 abs(f8 v) { return reinterpret_cast<f8>(reinterpret_cast<i8>(v) & 0x7FFFFFFF); }
inline f4 lower(f8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
inline f4 upper(f8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
#endif

// The same lanes from and into doubles (the processor's double entry),
// each rounded to float or widened by the hardware's conversions under
// the modes in force (platform/cpu.h): callers show where those modes
// change nothing that matters to them.
template <class V = f4> V load(const double *p);
template <> inline f4 load<f4>(const double *p) { return cpu::from_doubles(p); }
inline i4 load_bits(const double *p) { return as_int(load(p)); }
inline void store(double *p, f4 v) { cpu::to_doubles(p, v); }
#if defined(__AVX__)
template <> inline f8 load<f8>(const double *p) { return cpu::from_doubles8(p); }
inline void store(double *p, f8 v) { cpu::to_doubles8(p, v); }
#endif

} // namespace simd
