// A number as an int, the same on every build (active, rates, fade
// lengths): its whole-number part, saturated to the int range (the
// infinities too), NaN as 0. The conversion instruction alone differs per
// processor and gives no defined result outside the range. It takes a
// float: Pd64's double numbers are rounded to float first, as a 32-bit
// Pd has them.
#pragma once

#include "util/build.h"
#include <climits>

VANTO_BEGIN

inline int whole(float v) {
    if (v != v)
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

VANTO_END
