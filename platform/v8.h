// Eight lanes of 32-bit floats or integers, as platform/v4.h's four:
// one register where the build has AVX (the vex runs on x86-64), two of
// four lanes elsewhere. Comparisons of f8 give i8 lanes of 0 or -1.
#pragma once

#include <cstdint>

typedef float f8 __attribute__((vector_size(32)));
typedef std::int32_t i8 __attribute__((vector_size(32)));
