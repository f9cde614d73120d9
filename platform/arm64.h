// AArch64: FPCR holds the modes (platform/arm_modes.h), and NEON follows
// them as scalar code does. The status flags live in FPSR, not here.
#pragma once

#include <cstdint>

#include <arm_neon.h>

#include "platform/arm_modes.h"
#include "platform/v4.h"

namespace cpu {

constexpr env_t env_status = 0;

inline env_t env_get() {
    std::uint64_t r;
    asm volatile("mrs %0, fpcr" : "=r"(r)::"memory");
    return static_cast<env_t>(r);
}
inline void env_set(env_t v) {
    const std::uint64_t r = v;
    asm volatile("msr fpcr, %0" ::"r"(r) : "memory");
}

// Reading FPCR does not wait for arithmetic in flight here.
template <env_t bits> inline bool env_has() { return (env_get() & bits) == bits; }

inline void opaque(float &v) { asm("" : "+w"(v)); }

// The lanes one and two samples later: lane 3 (lanes 2-3) of before, then
// the first lanes of v, in one ext.
inline i4 later(i4 before, i4 v) { return vextq_s32(before, v, 3); }
inline i4 later2(i4 before, i4 v) { return vextq_s32(before, v, 2); }

// Four doubles rounded to float, and four floats widened, under FPCR.
inline f4 from_doubles(const double *p) {
    return reinterpret_cast<f4>(vcvt_high_f32_f64(vcvt_f32_f64(vld1q_f64(p)), vld1q_f64(p + 2)));
}
inline void to_doubles(double *p, f4 v) {
    const float32x4_t f = reinterpret_cast<float32x4_t>(v);
    vst1q_f64(p, vcvt_f64_f32(vget_low_f32(f)));
    vst1q_f64(p + 2, vcvt_high_f64_f32(f));
}

inline int lanes_mask(i4 m) {
    const uint32x4_t bit = {1, 2, 4, 8};
    return static_cast<int>(vaddvq_u32(vandq_u32(reinterpret_cast<uint32x4_t>(m), bit)));
}
inline bool all_lanes(i4 m) { return vminvq_u32(reinterpret_cast<uint32x4_t>(m)) != 0; }
inline bool any_lane(i4 m) { return vmaxvq_u32(reinterpret_cast<uint32x4_t>(m)) != 0; }

// Eight lanes are two registers here.
constexpr bool one_register8 = false;

} // namespace cpu
