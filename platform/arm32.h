// 32-bit ARM with VFP, hard float (Debian's armhf: ARMv7, VFPv3-D16, no
// NEON required). FPSCR holds the modes (platform/arm_modes.h) and the
// flags. The four-lane vectors compile to VFP scalar code, which follows
// FPSCR; NEON would not (it always flushes and rounds to nearest), so a
// NEON build would need the fast paths' arguments checked anew.
#pragma once

#include "platform/arm_modes.h"
#include "platform/v4.h"

namespace cpu {

// The condition flags NZCV and QC, and the cumulative exception flags
// (IOC DZC OFC UFC IXC, IDC): every compare and flushed result sets them.
constexpr env_t env_status = 0xF800009F;

inline env_t env_get() {
    env_t r;
    asm volatile("vmrs %0, fpscr" : "=r"(r)::"memory");
    return r;
}
inline void env_set(env_t v) { asm volatile("vmsr fpscr, %0" ::"r"(v) : "memory"); }

template <env_t bits> inline bool env_has() { return (env_get() & bits) == bits; }

inline void opaque(float &v) { asm("" : "+t"(v)); }

// The lanes one and two samples later: lane 3 (lanes 2-3) of before, then
// the first lanes of v (scalar moves on VFP).
inline i4 later(i4 before, i4 v) { return __builtin_shufflevector(before, v, 3, 4, 5, 6); }
inline i4 later2(i4 before, i4 v) { return __builtin_shufflevector(before, v, 2, 3, 4, 5); }

// Four doubles rounded to float, and four floats widened, by VFP under
// FPSCR.
inline f4 from_doubles(const double *p) {
    return f4{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
              static_cast<float>(p[3])};
}
inline void to_doubles(double *p, f4 v) {
    p[0] = v[0];
    p[1] = v[1];
    p[2] = v[2];
    p[3] = v[3];
}

inline int lanes_mask(i4 m) { return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8); }
inline bool all_lanes(i4 m) { return lanes_mask(m) == 15; }
inline bool any_lane(i4 m) { return lanes_mask(m) != 0; }

// Eight lanes are two registers here.
constexpr bool one_register8 = false;

} // namespace cpu
