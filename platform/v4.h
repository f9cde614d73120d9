// Four lanes of 32-bit floats or integers, as the compilers' vector
// extensions define them (GCC and clang): the same source gives SSE2 on
// x86, NEON on arm64, and scalar VFP code where no vector unit is
// required (armhf). Comparisons of f4 give i4 lanes of 0 or -1.
#pragma once

#include <cstdint>

typedef float f4 __attribute__((vector_size(16)));
typedef std::int32_t i4 __attribute__((vector_size(16)));
