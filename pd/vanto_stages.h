// Pd64's stage conversions: a stage of count doubles rounded to float
// (narrow) or of floats widened (widen), a group of lanes at a time by
// platform/convert.h, the lanes it tells and the last samples short of a
// group by exact steps. A vector twin (platform/paths.h): plain (SSE2 on
// x86-64) and on x86-64 vex, with AVX2, each build's entries in its
// namespace's `stages`; pd/vanto_wide.cpp calls the ones in use. Both
// give the same bits (doc/exactness.md).
#pragma once

#include "util/build.h"

VANTO_BEGIN

namespace vanto_stages {

struct Stages {
    void (*narrow)(const double *in, float *out, int count);
    void (*widen)(const float *in, double *out, int count);
};

namespace plain {
extern const Stages stages;
}
namespace vex {
extern const Stages stages;
}

} // namespace vanto_stages

VANTO_END
