// What the stream tests of both entries share besides their outputs'
// check: the buffers around a block placed inside them, the state after
// it, the modes a block runs under, and the cases of modes and paths the
// tests run in.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "on_path.h"
#include "processor/runs_path.h"
#include "streams.h"
#include "support.h"
#include "tests/support/fpenv.h"

namespace block_check {

// Whether the buffers around count samples at `at` are as they were:
// the output's still its sentinel, the inputs' their values, as patterns.
template <class T>
bool untouched_around(const std::vector<T> &out, const T &sentinel, const std::vector<T> &freq,
                      const std::vector<T> &freq_before, const std::vector<T> &reset,
                      const std::vector<T> &reset_before, int at, int count, std::string *why) {
    const auto same = [](const T &a, const T &b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (std::size_t i = 0; i < out.size(); i++) {
        if (static_cast<int>(i) >= at && static_cast<int>(i) < at + count)
            continue;
        if (!same(out[i], sentinel) || !same(freq[i], freq_before[i]) ||
            !same(reset[i], reset_before[i])) {
            *why = "wrote outside the block, at " + std::to_string(static_cast<int>(i) - at);
            return false;
        }
    }
    return true;
}

// Whether got's state is want's after a block of count samples.
template <class Want, class Got>
bool same_state_after(const Want &want, const Got &got, int count, std::string *why) {
    const auto state = tt::same_state(want, got);
    if (!state)
        *why = "state after a block of " + std::to_string(count) + ": " + state.message();
    return static_cast<bool>(state);
}

// One of the modes for a block, at random, or none where there are none.
inline const fpenv::Case *random_modes(streams::Random &r, const std::vector<fpenv::Case> &modes) {
    return modes.empty() ? nullptr : &modes[r.below(static_cast<int>(modes.size()))];
}

// The runs' paths (processor/runs_path.h).
inline paths::Path take_runs(paths::Path p) { return phasor::runs_in_use.take(p); }

inline const char *path_name(paths::Path p) { return p == paths::Path::vex ? "Vex" : ""; }

struct ModeCase {
    std::string name;
    cpu::env_t bits;
    long samples;
    paths::Path path;
};

// Every mode case of the processor (fpenv::cases) on every path it can
// run: those hosts run in with host_samples each, the others with
// other_samples.
inline std::vector<ModeCase> mode_cases(long host_samples, long other_samples) {
    std::vector<ModeCase> out;
    for (paths::Path p : paths_here())
        for (const fpenv::Case &c : fpenv::cases())
            out.push_back({std::string(c.name) + path_name(p), c.bits,
                           c.host ? host_samples : other_samples, p});
    return out;
}

inline void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

} // namespace block_check
