// Which build of the runs (processor/runs.h) the processor calls: the
// vex one where the build has it (x86-64) and the processor has AVX2,
// taken at load; the plain one otherwise. Both give the same bits
// (doc/exactness.md); the tests run each one there is.
#pragma once

#include "platform/paths.h"
#include "processor/runs.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

extern paths::Twin<Runs> runs_in_use;

// The runs of the sample type S (float or double).
template <class S> inline const RunsOf<S> &runs_of() {
    if constexpr (sizeof(S) == sizeof(float))
        return runs_in_use->floats;
    else
        return runs_in_use->doubles;
}

template <class S>
inline int run_rising(State &st, InForce &in_force, const S *freq, const S *reset, S *out,
                      int avail) {
    return avail >= long_run ? runs_of<S>().long_rising(st, in_force, freq, reset, out, avail)
                             : runs_of<S>().rising(st, in_force, freq, reset, out, avail);
}

template <class S> inline int run_still(State &st, const S *freq, S *out, int avail) {
    return runs_of<S>().still(st, freq, out, avail);
}

} // namespace phasor

// Whether the vex build of the runs is in use, by a C name: for a test
// host that reaches the plug-in so, the macOS slice's loader.
// (None in a static build, whose only C name is its setup entry.)
#if !defined(VANTO_STATIC)
extern "C" int phasor_runs_vex(void);
#endif

VANTO_END
