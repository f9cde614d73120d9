// The rounding mode in force, told by arithmetic: two products whose
// exact values lie three quarters of an ulp above a float, one positive
// and one negative, round to four different pairs under the four modes
// (nearest, up, down, toward zero). Cheaper than reading the mode
// register, which on x86 waits for the work in flight. The flushes leave
// both products alone: every operand and result is a normal number.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "util/build.h"
#include "util/floatbits.h"

VANTO_BEGIN

namespace phasor {

inline std::uint64_t rounding_key() {
    // +-(1 + 2^-23) * 1.75 = +-(1.75 + 1.75 ulp) in the binade of 1.75:
    // 2 ulps above 1.75 in magnitude when rounded away from zero, 1 ulp
    // towards it.
    float up = floatbits::from_bits(0x3F800001u), down = floatbits::from_bits(0xBF800001u);
    // At run time, under the modes then in force.
    cpu::opaque(up);
    cpu::opaque(down);
    return static_cast<std::uint64_t>(floatbits::bits(up * 1.75f)) << 32 |
           floatbits::bits(down * 1.75f);
}

} // namespace phasor

VANTO_END
