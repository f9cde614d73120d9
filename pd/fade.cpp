#include "pd/fade.h"

#include <cstdint>

#include "platform/simd.h"
#include "util/build.h"
#include "util/floatbits.h"
#include "util/whole.h"

VANTO_BEGIN

namespace {

using simd::load;
using simd::splat;
using simd::store;

// The rule's sample, for one lane type: float for one sample, f4 for
// four. Without a dry input `in` is not read (the caller passes any
// value).
template <bool on, bool dry, class T> inline T fade_sample(T wet, T in, T f, T one) {
    const T g = one - f;
    if (on)
        return dry ? wet * g + in * f : wet * g;
    return dry ? in * g + wet * f : wet * f;
}

// Sample j of every channel, in order, with the weight f.
template <bool on, bool dry>
inline void one_sample(float *const *out, float *const *wet, float *const *in, int channels, int j,
                       float f) {
    for (int i = 0; i < channels; i++)
        out[i][j] = fade_sample<on, dry>(wet[i][j], dry ? in[i][j] : 0.0f, f, 1.0f);
}

// Samples [j, end) of one channel with the weights fv, fv - 4 step, ...
// Returns the weights of the four samples from end. Four weight vectors
// run 16 steps apart each, so that no chain of one subtraction per four
// samples sets the pace; all stay exact, each being a weight of the
// stretch minus 4, 8 or 16 steps (floats, as the step is one).
template <bool on, bool dry>
f4 mix(float *out, const float *wet, const float *in, int j, int end, f4 fv, f4 step4) {
    const f4 one = splat(1.0f);
    auto four = [&](int k, f4 f) {
        const f4 wv = load(wet + k);
        store(out + k, fade_sample<on, dry>(wv, dry ? load(in + k) : wv, f, one));
    };
    const f4 step8 = step4 + step4, step16 = step8 + step8;
    f4 f0 = fv, f1 = fv - step4, f2 = fv - step8;
    f4 f3 = f1 - step8;
    for (; j + 16 <= end; j += 16) {
        four(j, f0);
        four(j + 4, f1);
        four(j + 8, f2);
        four(j + 12, f3);
        f0 = f0 - step16;
        f1 = f1 - step16;
        f2 = f2 - step16;
        f3 = f3 - step16;
    }
    if (j + 4 > end)
        return f0;
    four(j, f0);
    if (j + 8 > end)
        return f1;
    four(j + 4, f1);
    if (j + 12 > end)
        return f2;
    four(j + 8, f2);
    return f3;
}

// How many samples from the weight f on, at most want, have weights f,
// f - step, f - 2 step, ... exactly, and the weight after them too; then
// *step is that step. 0 where not one step can be shown to fit.
// Where a weight w and w - s lie in one binade [2^e, 2^(e+1)) (ulp u), the
// rounded w - s is w less one constant multiple of u in any rounding mode,
// but for a tie (s an odd multiple of u / 2 under round-to-nearest-even,
// which goes by the parity of w). That holds from f on while w - s stays
// at or above 2^e, found here in whole units of u (doc/exactness.md).
// (Inlined into each of the four mixes: it runs once per stretch.)
inline __attribute__((always_inline)) int stretch(float f, float s, int want, float *step) {
    const std::uint32_t fb = floatbits::bits(f), sb = floatbits::bits(s);
    const int ea = static_cast<int>(fb >> 23), es = static_cast<int>(sb >> 23);
    // Both positive normals (then so is every w - s >= 2^e), s < f / 2^23.
    const int shift = ea - es;
    if (ea < 1 || ea > 254 || es < 1 || es > 254 || shift < 1)
        return 0;
    // c = ceil(s / u), s / u being the 24-bit mantissa of s over 2^shift.
    const std::uint32_t ms = (sb & 0x7FFFFFu) | 0x800000u;
    std::uint32_t c = 1; // s / u < 1/2
    if (shift < 25) {
        const std::uint32_t low = ms & ((1u << shift) - 1u);
        if (low == 1u << (shift - 1))
            return 0; // a tie
        c = (ms >> shift) + (low != 0);
    }
    // For w = f - k step: w - s >= 2^e, in units of u with k step whole,
    // is k step <= (mantissa of f) - c; m samples need k = 0 ... m - 1.
    const std::uint32_t mf = fb & 0x7FFFFFu;
    if (mf < c)
        return 0;
    const float next = f - s;
    const std::uint32_t per = fb - floatbits::bits(next); // k = 0 fits: next is in the binade
    *step = f - next;                                     // exact: within a factor of 2
    if (per == 0 || static_cast<std::uint64_t>(want - 1) * per <= mf - c)
        return want;
    return static_cast<int>((mf - c) / per + 1);
}

} // namespace

int fade_length(int rate, int n) {
    return whole(static_cast<float>(rate) * 0.1f / static_cast<float>(n));
}

void fade_rechain(fade_switch &s, int rate, int n) {
    const int blocks = fade_length(rate, n);
    // Another block size in mid-fade: the fade goes on from where it was.
    if (s.fade_left > 0 && blocks != s.fade_blocks)
        s.fade_left = fade_carry(s.fade_left, s.fade_blocks, blocks);
    s.fade_blocks = blocks;
}

int fade_carry(int left, int from_blocks, int to_blocks) {
    if (left <= 0 || from_blocks <= 0 || to_blocks <= 0)
        return 0;
    if (left > from_blocks)
        left = from_blocks;
    // (The block size does not change f: n = 1 stands for any.)
    const float reached = fade_start(from_blocks, left, 1).f;
    auto carried = static_cast<int>(static_cast<long long>(left) * to_blocks / from_blocks);
    // The rounded weights can lie either side of the exact fractions.
    while (carried > 0 && fade_start(to_blocks, carried, 1).f > reached)
        carried--;
    return carried;
}

namespace {

template <bool on, bool dry>
void mix_block(float *const *out, float *const *wet, float *const *in, int channels, bool whole,
               int n, fade_weights w) {
    float f = w.f;
    const float s = w.s;
    if (!whole) {
        for (int j = 0; j < n; j++) {
            one_sample<on, dry>(out, wet, in, channels, j, f);
            f = f - s;
        }
        return;
    }
    // The weights are a chain of roundings, but stretches of them are an
    // exact progression (stretch): there four weights at a time cost one
    // exact subtraction, so all blocks of a fade but those that cross a
    // power of 2 are one such stretch. Elsewhere, one sample at a time.
    int j = 0;
    while (j < n) {
        float step = 0.0f;
        const int run = stretch(f, s, n - j, &step);
        // (Shorter stretches cost more to set up than they save.)
        if (run < 8) {
            one_sample<on, dry>(out, wet, in, channels, j++, f);
            f = f - s;
            continue;
        }
        const int last = j + run; // samples j .. last - 1, and the weight at last
        // Up to a multiple of 4 one at a time: the processed signal was
        // just stored in aligned fours, and a load across two of those
        // stores waits for them to reach the cache.
        float v = f;
        for (; (j & 3) != 0; j++) {
            one_sample<on, dry>(out, wet, in, channels, j, v);
            v = v - step;
        }
        // Channel after channel: with vectors the same or apart, the same
        // reads and writes as sample after sample.
        const f4 fv = {v, v - step, v - step - step, v - step - step - step};
        const f4 step4 = splat(4.0f * step);
        const int end = j + ((last - j) & ~3);
        f4 next = fv;
        for (int i = 0; i < channels; i++)
            next = mix<on, dry>(out[i], wet[i], dry ? in[i] : nullptr, j, end, fv, step4);
        f = next[0]; // the weight of sample end
        j = end;
    }
}

} // namespace

void fade_mix(float *const *out, float *const *wet, float *const *in, int channels, fade_kind kind,
              int n, fade_weights w) {
    if (kind.on && kind.dry)
        mix_block<true, true>(out, wet, in, channels, kind.whole, n, w);
    else if (kind.on)
        mix_block<true, false>(out, wet, in, channels, kind.whole, n, w);
    else if (kind.dry)
        mix_block<false, true>(out, wet, in, channels, kind.whole, n, w);
    else
        mix_block<false, false>(out, wet, in, channels, kind.whole, n, w);
}

VANTO_END
