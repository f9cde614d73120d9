// Documented outputs of the phasor at 44100 Hz, per case, for the rule and
// the processor to be checked against.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "processor/rule.h"
#include "support.h"

namespace golden {

enum class Kind {
    // The same bits in both builds, because the two product orders cannot
    // round differently there (a zero factor, or a factor of 1 or 2).
    both,
    // Documented for the Linux build only.
    linux_only,
    // Documented for each build.
    per_build,
    // NaN in both builds.
    nan,
};

struct Expect {
    int n;
    Kind kind;
    std::uint32_t linux_bits;
    std::uint32_t windows_bits;
};

// The documented bits for a build, or nothing if undocumented (or NaN).
std::optional<std::uint32_t> bits_for(const Expect &e, phasor::Order order);

struct Case {
    std::string name;
    int length;
    tt::Signal freq;
    tt::Signal reset;
    std::vector<Expect> expects;
    // When set, the samples where the output falls below the one before
    // (new periods), all of them.
    std::optional<std::vector<int>> drops;
};

const std::vector<Case> &cases();

// Checks a run's outputs against the case's documented values for the
// given order, and its drops when the case lists them.
void expect_documented(const Case &c, const std::vector<float> &out, phasor::Order order);

inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

} // namespace golden
