// The samples of the processor's two entries: Pd's floats as they are,
// and Pd64's doubles, each read as the float it rounds to and each output
// widened to double (doc/exactness.md, the double entry).
#pragma once

#include "platform/exact.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

// Each always inlined: the float entry's code is then what it was.
#define SAMPLE inline __attribute__((always_inline))

// A sample taken in as a value: a double rounded exactly, a subnormal
// result kept whatever the flush modes.
SAMPLE float taken(float v) { return v; }
SAMPLE float taken(double v) { return convert::narrow_exact(v); }

// A sample that only compares read, with a run's held frequency (at least
// 2^-30 in magnitude), with -1 or with itself (NaN): a double rounded by
// the hardware. It differs from the exact rounding only where a flush
// mode acts (convert::flushable), and there both are at most FLT_MIN in
// magnitude and no NaN: on the same side of every such compare.
SAMPLE float compared(float v) { return v; }
SAMPLE float compared(double v) { return static_cast<float>(v); }

// An output of the scalar step, widened exactly (a subnormal kept).
template <class S> SAMPLE S given(float v) {
    if constexpr (sizeof(S) == sizeof(float))
        return v;
    else
        return convert::widen_exact(v);
}

// Whether a flush mode may change the rounding of any of four samples.
SAMPLE bool any_flushable4(const float *) { return false; }
SAMPLE bool any_flushable4(const double *p) {
    return convert::flushable(p[0]) || convert::flushable(p[1]) || convert::flushable(p[2]) ||
           convert::flushable(p[3]);
}

#undef SAMPLE

} // namespace phasor

VANTO_END
