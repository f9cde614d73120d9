// Which build of the runs (processor/runs.h) the processor calls: the
// vex one where the build has it (x86-64) and the processor has AVX2,
// chosen at the first run; the plain one otherwise. Both give the same
// bits (doc/exactness.md); the tests run each one there is.
#pragma once

#include <atomic>

#include "processor/runs.h"

namespace phasor {

enum class Path { plain, vex };

// Whether this build has the path, and whether this processor can run it
// too.
bool path_built(Path p);
bool path_available(Path p);
// The path the runs take from now on (one that is available), and the
// one they take.
void use_path(Path p);
Path path_in_use();

// The entries in use: at first the choosers, which choose, put the
// chosen entries here and go on to them.
extern std::atomic<decltype(&plain::run_rising)> rising_in_use;
extern std::atomic<decltype(&plain::run_still)> still_in_use;

inline int run_rising(State &st, InForce &in_force, const float *freq, const float *reset,
                      float *out, int avail) {
    return rising_in_use.load(std::memory_order_relaxed)(st, in_force, freq, reset, out, avail);
}

inline int run_still(State &st, const float *freq, float *out, int avail) {
    return still_in_use.load(std::memory_order_relaxed)(st, freq, out, avail);
}

} // namespace phasor
