// Stretches of samples that the phasor computes four at a time, with the
// same bits as its scalar step (doc/exactness.md). Each returns the
// samples done, 0 when none can be done here, and leaves the state at the
// last of them.
#pragma once

#include "processor/constants.h"
#include "processor/state.h"

namespace phasor {

// Samples of the held frequency of k (enable 1, k.rising_ok) while the
// count provably rises by 1 or wraps once per group of four.
int run_rising(State &st, const Constants &k, const float *freq, const float *reset, float *out,
               int avail);

// Samples whose frequency makes w zero either way, from a count of +0
// (Constants::still_ok for st.held_freq): the phase stays a signed zero.
// Each takes in its frequency, the last of them stays in st.held_freq.
int run_still(State &st, const float *freq, float *out, int avail);

} // namespace phasor
