/*
 * Sends runs through two atomic function pointers, so that the processor is not examined at each
 * run. Both start at choosers, which have use_path() store the entries of one path and then call
 * through the pointer again. path_in_use() makes the same choice if no run has made it yet.
 */
#include "processor/runs_path.h"

#include "platform/cpu.h"

namespace phasor {

namespace {

struct Runs {
    decltype(&plain::run_rising) rising;
    decltype(&plain::run_still) still;
};

Runs runs_of(Path p) {
#if defined(PHASOR_HAS_VEX)
    if (p == Path::vex)
        return {vex::run_rising, vex::run_still};
#endif
    (void)p;
    return {plain::run_rising, plain::run_still};
}

Path best() { return path_available(Path::vex) ? Path::vex : Path::plain; }

int choose_rising(State &st, InForce &in_force, const float *freq, const float *reset, float *out,
                  int avail) {
    // Must come first: with the chooser still stored, run_rising() would lead straight back here
    // without end.
    use_path(best());
    return run_rising(st, in_force, freq, reset, out, avail);
}

int choose_still(State &st, const float *freq, float *out, int avail) {
    use_path(best());
    return run_still(st, freq, out, avail);
}

} // namespace

std::atomic<decltype(&plain::run_rising)> rising_in_use{choose_rising};
std::atomic<decltype(&plain::run_still)> still_in_use{choose_still};

bool path_built(Path p) {
#if defined(PHASOR_HAS_VEX)
    (void)p;
    return true;
#else
    return p == Path::plain;
#endif
}

bool path_available(Path p) {
    if (p == Path::plain)
        return true;
#if defined(PHASOR_HAS_VEX)
    return cpu::avx2_supported();
#else
    return false;
#endif
}

void use_path(Path p) {
    // A path that cannot run here falls back to plain, so no caller can store an entry the
    // processor lacks.
    const Runs r = runs_of(path_available(p) ? p : Path::plain);
    rising_in_use.store(r.rising, std::memory_order_relaxed);
    still_in_use.store(r.still, std::memory_order_relaxed);
}

Path path_in_use() {
    const auto r = rising_in_use.load(std::memory_order_relaxed);
    // The test below reads any entry but plain::run_rising as vex, so a chooser has to be replaced
    // first.
    if (r == choose_rising)
        use_path(best());
    return rising_in_use.load(std::memory_order_relaxed) == plain::run_rising ? Path::plain
                                                                              : Path::vex;
}

} // namespace phasor
