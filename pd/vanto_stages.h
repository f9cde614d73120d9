// Pd64's stage conversions: a stage of count doubles rounded to float
// (narrow) or of floats widened (widen), a group of lanes at a time by
// platform/convert.h, the lanes it tells and the last samples short of a
// group by exact steps. One source, built once for every target (plain:
// SSE2 on x86-64) and on x86-64 once more with AVX2 (vex), each in a
// namespace of its own; pd/vanto_wide.cpp calls the one chosen at class
// setup. Both give the same bits (doc/exactness.md).
#pragma once

#define VANTO_STAGES_DECLARE(path)                                                                 \
    namespace vanto_stages::path {                                                                 \
    void narrow(const double *in, float *out, int count);                                          \
    void widen(const float *in, double *out, int count);                                           \
    }

VANTO_STAGES_DECLARE(plain)
VANTO_STAGES_DECLARE(vex)

#undef VANTO_STAGES_DECLARE
