/*
 * Scans the constants that feed one input and reports, once per state, a change to another number
 * before the normal one was seen.
 */
#include "pd/vanto_habit.h"

#include "util/build.h"
#include <cstring>

VANTO_BEGIN

bool vanto_habit_check(const vanto_habit &h, vanto_habit_state &s, const vanto_consts &c) {
    if (s.due)
        return false;
    for (int k = 0; k < c.count; k++) {
        const vanto_const &e = c.entry[k];
        if (e.input != h.input)
            continue;
        const t_sample v = *e.scalar;
        if (!e.filled) {
            s.normal_seen = s.normal_seen || v == h.normal;
            continue;
        }
        // Compares bits, so an unchanged NaN is no change, while 0 to -0 is one.
        if (std::memcmp(&v, &e.held, sizeof v) == 0)
            continue;
        if (v == h.normal) {
            s.normal_seen = true;
        } else if (!s.normal_seen) {
            s.due = true;
            return true;
        }
    }
    return false;
}

VANTO_END
