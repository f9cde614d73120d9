// Stretches of samples that the phasor computes four at a time, with the
// same bits as its scalar step (doc/exactness.md). Each returns the
// samples done, 0 when none can be done here, and leaves the state at the
// last of them.
#pragma once

#include "processor/constants.h"
#include "processor/state.h"
#include "processor/step.h"

namespace phasor {

// The runs, built once for each path (processor/runs_path.h says which
// one a processor calls): plain for every target, vex for x86-64 with
// AVX2 (the same code in VEX encoding), each in a namespace of its own.
// - run_rising: samples of the held frequency in force (enable 1,
//   rising_ok) while the count provably rises by 1 or wraps once per
//   group of four, and on through a period that begins at another
//   frequency whose constants allow it too: those are then in force.
// - run_still: samples whose frequency makes w zero either way, from a
//   count of +0 (Constants::still_ok for st.held_freq): the phase stays a
//   signed zero. Each takes in its frequency, the last of them stays in
//   st.held_freq.
#define PHASOR_RUNS_DECLARE(path)                                                                  \
    namespace path {                                                                               \
    int run_rising(State &st, InForce &in_force, const float *freq, const float *reset,            \
                   float *out, int avail);                                                         \
    int run_still(State &st, const float *freq, float *out, int avail);                            \
    }

PHASOR_RUNS_DECLARE(plain)
PHASOR_RUNS_DECLARE(vex)

#undef PHASOR_RUNS_DECLARE

} // namespace phasor
