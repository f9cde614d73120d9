// Floating-point modes for the tests and benchmarks: set for a scope and
// restored after it, and the named cases the tests run under. Every bit
// comes from platform/cpu.h, so the same test means the same on x86 (FTZ
// and DAZ in MXCSR) and on ARM (FZ in FPCR or FPSCR).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/cpu.h"

namespace fpenv {

constexpr cpu::env_t flush = cpu::env_flush;       // subnormal results become 0
constexpr cpu::env_t flush_in = cpu::env_flush_in; // subnormal operands read as 0
constexpr cpu::env_t both = flush | flush_in;
// x86 has a bit for each; on ARM one bit does both, so neither can be
// set without the other.
constexpr bool separate = flush != flush_in;
// What Modes sets by default: the flushes and the rounding mode.
constexpr cpu::env_t managed = both | cpu::env_round_mask;

// The four rounding modes, in the order nearest, down, up, toward zero
// (the index is what the tests print).
constexpr cpu::env_t roundings[] = {cpu::env_round_nearest, cpu::env_round_down, cpu::env_round_up,
                                    cpu::env_round_zero};

// Sets the bits `mask` of the environment to `set` for the life of the
// object, keeping the others; restores the whole register after.
class Modes {
  public:
    explicit Modes(cpu::env_t set, cpu::env_t mask = managed) : saved_(cpu::env_get()) {
        cpu::env_set((saved_ & ~mask) | (set & mask));
    }
    ~Modes() { cpu::env_set(saved_); }
    Modes(const Modes &) = delete;
    Modes &operator=(const Modes &) = delete;

  private:
    cpu::env_t saved_;
};

// The values of a list without repeats, in their order: on ARM flush,
// flush_in and both are one setting, which a test need run only once.
inline std::vector<cpu::env_t> distinct(std::initializer_list<cpu::env_t> list) {
    std::vector<cpu::env_t> out;
    for (cpu::env_t v : list)
        if (std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
    return out;
}

// Every setting of the flushes: none, operands, results, both (on ARM
// none and both).
inline std::vector<cpu::env_t> flush_settings() { return distinct({0u, flush_in, flush, both}); }

// A named mode case. `host` marks the modes hosts run in (Pd's default
// and the object layer's), where the tests spend most of their samples.
struct Case {
    const char *name;
    cpu::env_t bits;
    bool host;
};

inline std::vector<Case> cases() {
    std::vector<Case> out = {{"Default", cpu::env_round_nearest, true}, {"Flush", both, true}};
    // Results or operands alone only where they are bits of their own: on
    // ARM either row would be the Flush row again under another name.
    if (separate) {
        out.push_back({"FlushOnly", flush, false});
        out.push_back({"FlushInOnly", flush_in, false});
    }
    out.push_back({"RoundDown", cpu::env_round_down, false});
    out.push_back({"RoundUp", cpu::env_round_up, false});
    out.push_back({"RoundToZero", cpu::env_round_zero, false});
    return out;
}

} // namespace fpenv
