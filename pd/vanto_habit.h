// Whether a number that Pd hands for an input is a habit of another
// object (pd/vanto_plugin.h), told once per object.
#pragma once

#include "pd/vanto_const.h"
#include "pd/vanto_plugin.h"
#include "util/build.h"

VANTO_BEGIN

struct vanto_habit_state {
    bool normal_seen; // the input held the normal number once
    bool due;         // the hint is due, or was said
};

// Per block where a number changed, before the vectors are filled again:
// true once, in the block where the hint becomes due. A number's first
// fill is no change: it is what the inlet held when the chain was built.
bool vanto_habit_check(const vanto_habit &h, vanto_habit_state &s, const vanto_consts &c);

VANTO_END
