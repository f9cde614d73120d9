// Stretches of samples that the phasor computes four at a time, with the
// same bits as its scalar step (doc/exactness.md). Each returns the
// samples done, 0 when none can be done here, and leaves the state at the
// last of them.
#pragma once

#include "processor/step.h"

namespace phasor {

// Samples of the held frequency of k (constants for enable 1, k.vec_ok)
// while the count provably rises by 1 or wraps once per group of four.
int run_rising(Scalar &st, const Constants &k, const float *freq, const float *reset, float *out,
               int avail);

// Samples whose frequency makes w zero either way, from a count of +0
// (k.frozen): the phase stays a signed zero.
int run_still(Scalar &st, Constants &k, const float *freq, float *out, int avail);

} // namespace phasor
