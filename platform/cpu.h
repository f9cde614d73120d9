// What differs per processor family, in one place. Each family's file
// gives, in namespace cpu:
// - the floating-point environment register (env_get, env_set), the bits
//   that flush results (env_flush) and operands (env_flush_in) that are
//   too small to be normal, the rounding-mode field and its values, and
//   the sticky status flags kept in it;
// - env_has<bits>(): whether those modes are on, as cheaply as the
//   family allows;
// - flush_in_supported(): whether operands can be flushed at all;
// - later, later2: the lanes of v shifted up by one or two, the lanes
//   they leave filled from the top of another vector;
// - opaque(v): a value the compiler may not look through, so that a
//   product with 1 or 0 is computed at run time, under the modes then in
//   force (a subnormal times 1 is 0 under flush-to-zero);
// - from_doubles, to_doubles: four doubles rounded to an f4 and an f4
//   widened to four doubles, by the family's conversions under its modes;
// - lanes_mask, all_lanes, any_lane on i4 compare results;
// - one_register8: whether eight lanes (platform/v8.h) are one register in
//   this build, and then lanes_mask and all_lanes on i8 too, and
//   from_doubles8 and to_doubles8;
// - avx2_supported() on x86: whether the processor and system run AVX2.
// The compiler's target picks the family.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include "platform/x86.h"
#elif defined(__aarch64__)
#include "platform/arm64.h"
#elif defined(__arm__)
#include "platform/arm32.h"
#else
#error "tirovane: no platform/<family>.h for this processor"
#endif
