#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pd/vanto.h"
#include "util/floatbits.h"
#include "util/mem.h"

// The conversions keep float's subnormal values, which a 32-bit Pd
// carries through a bypassed object, although the block's flush modes
// are set: the hardware conversion would flush them (and read them as
// zero). Such values take a path of exact steps on normal numbers.

// Rounds to float in the current rounding mode.
static inline float vanto_narrow(double v) {
    if (__builtin_expect(!(std::fabs(v) < 0x1p-126) || v == 0, 1))
        return static_cast<float>(v);
    // A multiple of float's least subnormal: the scaling is exact, the
    // integer at most 2^23 (which is the pattern of the least normal).
    // Rounded to an integer by the arithmetic itself, in the mode that
    // static_cast rounds in (a library's nearbyint may follow another
    // register: x87's, on Windows): next to 2^52 of v's sign the sum's
    // step is 1, and taking 2^52 off again is exact.
    const double x = v * 0x1p149, big = std::signbit(v) ? -0x1p52 : 0x1p52;
    const double m = (x + big) - big;
    const auto mag = static_cast<std::uint32_t>(std::fabs(m));
    return floatbits::from_bits((std::signbit(v) ? 0x80000000u : 0u) | mag);
}

static inline double vanto_widen(float f) {
    if (__builtin_expect(!(std::fabs(f) < 0x1p-126f), 1))
        return f;
    // Zero or subnormal: its integer pattern times the least subnormal.
    const std::uint32_t u = floatbits::bits(f);
    const double mag = static_cast<double>(u & 0x7fffffu) * 0x1p-149;
    return (u >> 31) ? -mag : mag;
}

float vanto_wide_narrow(double v) { return vanto_narrow(v); }

void vanto_wide_record(t_vanto *x, int k, t_signal *s, int count) {
    x->wide[k].vec = s->s_vec;
    x->wide[k].count = count;
    x->wide[k].stage = nullptr;
}

void vanto_wide_free(t_vanto *x) {
    if (x->wide_pool)
        mem::release(x->wide_pool);
    x->wide_pool = nullptr;
}

bool vanto_wide_stage(t_vanto *x) {
    vanto_wide_free(x);
    const int signals = x->num_inputs + x->num_outputs;
    std::size_t total = 1; // never an empty allocation
    for (int k = 0; k < signals; k++)
        total += static_cast<std::size_t>(x->wide[k].count);
    x->wide_pool = static_cast<float *>(mem::alloc(total * sizeof(float)));
    if (!x->wide_pool)
        return false;
    float *at = x->wide_pool;
    for (int k = 0; k < signals; k++) {
        x->wide[k].stage = at;
        at += x->wide[k].count;
    }
    return true;
}

void vanto_wide_in(const t_vanto *x) {
    for (int k = 0; k < x->num_inputs; k++) {
        const vanto_wide &w = x->wide[k];
        for (int j = 0; j < w.count; j++)
            w.stage[j] = vanto_narrow(w.vec[j]);
    }
}

void vanto_wide_out(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++) {
        const vanto_wide &w = x->wide[k];
        for (int j = 0; j < w.count; j++)
            w.vec[j] = vanto_widen(w.stage[j]);
    }
}

void vanto_wide_zero(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        std::memset(x->wide[k].vec, 0,
                    static_cast<std::size_t>(x->wide[k].count) * sizeof(t_sample));
}
#endif
