// The phase of a count: the product order of each build, for the rule,
// the constants' phase per count and the runs' four or eight lanes
// (Constants::phase_of writes the same two lines out for one). The
// Windows order multiplies the count first; the Linux order forms the
// phase per count first (the slope), as side_of keeps it.
#pragma once

#include "platform/flavour.h"
#include "util/build.h"

VANTO_BEGIN

namespace phasor {

enum class Order {
    // phase = ((enable * inv_rate) * held_freq) * elapsed; a NaN
    // frequency does not count as negative.
    linux_build,
    // phase = ((elapsed * inv_rate) * held_freq) * enable; a NaN
    // frequency counts as negative.
    windows_build,
};

using flavour::windows_order;
constexpr Order native = windows_order ? Order::windows_build : Order::linux_build;

// The Linux order's phase per count.
template <class T> T slope_of(T enable, T inv_rate, T held_freq) {
    return (enable * inv_rate) * held_freq;
}

// The phase of elapsed in the order o, from the factors and the slope
// they give (slope_of; the Windows order does not read it).
template <Order o, class T>
inline T phase_product(T elapsed, T enable, T inv_rate, T held_freq, T slope) {
    if constexpr (o == Order::windows_build)
        return ((elapsed * inv_rate) * held_freq) * enable;
    else
        return slope * elapsed;
}

} // namespace phasor

VANTO_END
