// Stretches of samples that the phasor computes four at a time, with the
// same bits as its scalar step (doc/exactness.md). Each returns the
// samples done, 0 when none can be done here, and leaves the state at the
// last of them.
#pragma once

#include "processor/constants.h"
#include "processor/state.h"
#include "processor/step.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

// Stretches from this many samples on take long_rising (below).
constexpr int long_run = 128;

// The runs, a vector twin (platform/paths.h): plain for every target,
// vex for x86-64 with AVX2 (the same code in VEX encoding), each build's
// entries in its namespace's `runs`; processor/runs_path.h calls the ones
// in use.
// - rising: samples of the held frequency in force (enable 1, rising_ok)
//   while the count provably rises by 1 or wraps once per group of four,
//   and on through a period that begins at another frequency whose
//   constants allow it too: those are then in force.
// - long_rising: the same, for stretches of long_run samples or more,
//   where the vex path's steps of eight wrap within themselves (the lean
//   steps; their set-up costs more than they save in blocks of 64, make
//   bench-instructions shows).
// - still: samples whose frequency makes w zero either way, from a count
//   of +0 (Constants::still_ok for st.held_freq): the phase stays a signed
//   zero. Each takes in its frequency, the last of them stays in
//   st.held_freq.
// Each for float vectors and for double ones (Pd64's, processor/tirovane.h):
// the same code, the doubles rounded to float where read and the outputs
// widened where written (doc/exactness.md).
template <class S> struct RunsOf {
    int (*rising)(State &st, InForce &in_force, const S *freq, const S *reset, S *out, int avail);
    int (*long_rising)(State &st, InForce &in_force, const S *freq, const S *reset, S *out,
                       int avail);
    int (*still)(State &st, const S *freq, S *out, int avail);
};

struct Runs {
    RunsOf<float> floats;
    RunsOf<double> doubles;
};

namespace plain {
extern const Runs runs;
}
namespace vex {
extern const Runs runs;
}

} // namespace phasor

VANTO_END
