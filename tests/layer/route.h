// Pd64's route without stages (pd/vanto_block.cpp): pairs of vtest~
// objects, one whose probes offer their computation on double vectors
// and one whose probes do not, fed the same blocks; what each block of a
// probe ran, and samples that show a fault of the route's bits.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "tests/layer/plugins.h"
#include "tests/plugins/probe.h"

namespace route {

// Probes made from now on offer dsp_wide, or not.
inline void offer_wide(bool on) {
    const auto set =
        reinterpret_cast<void (*)(int)>(host::symbol(VTEST_PLUGIN, "probe_offer_wide"));
    ASSERT_NE(set, nullptr);
    set(on ? 1 : 0);
}

// The probe of channel c.
inline const probe *channel(const t_vanto *x, int c) {
    return static_cast<const probe *>(c == 0 ? x->processor : x->chans.chan[c - 1].processor);
}

// The calls a probe took: on float vectors, on double vectors.
struct Calls {
    int floats, doubles;
    bool operator==(const Calls &o) const { return floats == o.floats && doubles == o.doubles; }
};
inline Calls calls(const t_vanto *x, int c) {
    const probe *p = channel(x, c);
    return {p->computes, p->wide_computes};
}

// The calls the next block adds: a fade computes on the stages, a block
// that only computes on Pd's vectors where the chain has the route, a
// bypassed block not at all.
inline Calls next_block(const t_vanto *x, bool routed) {
    const bool fading = x->sw.fade_left > 0 && x->sw.fade_blocks > 0;
    const bool computing = !fading && x->sw.active != 0;
    return {fading || (computing && !routed) ? 1 : 0, computing && routed ? 1 : 0};
}

// Samples whose rounding to float a fault would show: doubles between
// floats, ties, float subnormals (kept by the stages whatever the
// flushes, read as zero by the block's arithmetic), double subnormals,
// beyond float's range, signed zeros, infinities and NaNs.
inline const std::uint64_t samples[] = {
    0x3fb999999999999a, // 0.1
    0xc07b900000000000, // -441
    0x3ff0000010000000, // 1 + 2^-24: a tie
    0x3ff0000030000000, // 1 + 3 * 2^-24: a tie the other way
    0x3ff0000000000001, // 1 + 2^-52
    0x380fffffffffffff, // just below FLT_MIN
    0x3733000000000000, // between float subnormals
    0xb6b4000000000000, // -2.5 * 2^-149: a tie
    0x36a0000000000000, // 2^-149
    0x0000000000000001, // the least double subnormal
    0x8000000000000000, // -0
    0x0000000000000000, // +0
    0x47effffff0000000, // FLT_MAX + half a step: to infinity
    0xfe37e43c8800759c, // -1e300
    0xfff0000000000000, // -inf
    0x7ff80000deadbeef, // a NaN with a payload
    0x7ff0000020000000, // a signalling NaN
    0x4074a00000000000, // 330
};
constexpr int sample_count = sizeof samples / sizeof samples[0];

// Sample s of input i of a stream: each sample meets others around it.
inline double stream(long s, int i) {
    return from_dbits(samples[static_cast<std::size_t>((s * 7 + i * 5 + s / 64) % sample_count)]);
}

} // namespace route
