#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pd/vanto.h"
#include "platform/convert.h"
#include "util/floatbits.h"
#include "util/mem.h"

// The conversions keep float's subnormal values, which a 32-bit Pd
// carries through a bypassed object, although the block's flush modes
// are set: the hardware conversion would flush them (and read them as
// zero). Such values take a path of exact steps on normal numbers. The
// blocks convert a group of lanes at a time by the hardware's conversion
// (platform/convert.h), which tells the lanes that need those steps.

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

// The lanes that a group's conversion told, again by the exact steps
// (seldom: out of the loop).
template <class From, class To, To (*exact)(From)>
static __attribute__((noinline)) void vanto_again(const From *in, To *out, unsigned lanes) {
    for (int i = 0; lanes; i++, lanes >>= 1)
        if (lanes & 1)
            out[i] = exact(in[i]);
}

// One stage, a group of lanes at a time, the rest one by one. (On
// pointers passed in: the groups store through types that may alias
// anything, and the records would be read again after every store.)
template <class From, class To, unsigned (*group)(const From *, To *), To (*exact)(From)>
static void vanto_convert(const From *in, To *out, int count) {
    const From *const end = in + count, *const groups = end - count % convert::lanes;
    for (; in != groups; in += convert::lanes, out += convert::lanes)
        if (const unsigned told = group(in, out))
            vanto_again<From, To, exact>(in, out, told);
    for (; in != end; in++, out++)
        *out = exact(*in);
}

void vanto_wide_in(const t_vanto *x) {
    for (int k = 0; k < x->num_inputs; k++)
        vanto_convert<double, float, convert::narrow, vanto_narrow>(
            x->wide[k].vec, x->wide[k].stage, x->wide[k].count);
}

void vanto_wide_out(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        vanto_convert<float, double, convert::widen, vanto_widen>(x->wide[k].stage, x->wide[k].vec,
                                                                  x->wide[k].count);
}

void vanto_wide_zero(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        std::memset(x->wide[k].vec, 0,
                    static_cast<std::size_t>(x->wide[k].count) * sizeof(t_sample));
}
#endif
