// A float's (a double's) bit pattern and back, without aliasing the
// object: for exact comparisons (signed zeros and NaNs included) and for
// arithmetic on the patterns themselves.
#pragma once

#include "util/build.h"
#include <cstdint>
#include <cstring>

VANTO_BEGIN

namespace floatbits {

inline std::uint32_t bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline float from_bits(std::uint32_t u) {
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

inline std::uint64_t dbits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline double from_dbits(std::uint64_t u) {
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

} // namespace floatbits

VANTO_END
