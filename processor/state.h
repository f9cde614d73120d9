// What one sample of the phasor leaves for the next, under the names of
// the processor's fields (processor/tirovane.h keeps each as a pair).
#pragma once

#include "util/build.h"

VANTO_BEGIN

namespace phasor {

struct State {
    // |phase| of the sample before this one's phase: the hold compares
    // the two.
    float phase_mag;
    // The frequency in force, taken in when a period begins.
    float held_freq;
    // The count of the period, with the fraction carried over its wraps.
    float elapsed;
    // The signed phase, elapsed times held_freq / rate.
    float phase;
    // 1 where it lifts a negative phase into 0..1, else 0: kept with the
    // phase it was computed with.
    float sign;
};

} // namespace phasor

VANTO_END
