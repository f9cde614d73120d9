#include "processor/runs.h"

#include "platform/simd.h"

// One path for every target, through the compilers' vector extensions:
// on x86 and arm64 they give the packed SSE2 and NEON instructions that
// hand-written intrinsics would, and on armhf, where no vector unit may be
// assumed, scalar VFP code that follows FPSCR like the scalar step.
namespace phasor {

namespace {

using simd::all_lanes;
using simd::any_lane;
using simd::as_float;
using simd::as_int;
using simd::later;
using simd::later2;
using simd::load;
using simd::select;
using simd::splat;

// The phases of four counts, in the build's product order (enable 1).
inline f4 phases(f4 tm, f4 cv, f4 invv, f4 hfv, f4 one) {
    if constexpr (windows_order)
        return ((tm * invv) * hfv) * one;
    else
        return cv * tm;
}

// Stores the outputs of lanes [0, q) from the phases before them, each
// lifted by the sign term of the sample before it.
template <bool nocheck> inline void outputs(float *out, f4 php, f4 lift, int q) {
    if constexpr (nocheck) {
        // 0 <= phase < 1, never subnormal, sign 0: fmodf(phase + 0, 1) is
        // the phase.
        (void)lift;
        if (q == 4) {
            simd::store(out, php);
            return;
        }
        // Lane by lane (a loop would become a call of memcpy).
        out[0] = php[0];
        if (q > 1)
            out[1] = php[1];
        if (q > 2)
            out[2] = php[2];
    } else {
        const f4 a = php + lift;
        if (q == 4 && all_lanes(simd::abs(a) < splat(1.0f))) {
            simd::store(out, a);
            return;
        }
        for (int j = 0; j < q; j++)
            out[j] = rem1(a[j]);
    }
}

// Leaves the state at lane q - 1 of a group: its count, its phase, the
// magnitude of the phase before it, and its sign term.
inline void settle(Scalar &st, const Constants &k, f4 e, f4 php, f4 sg, int q) {
    st.el = e[q - 1];
    st.ph = k.phase_of(st.el, k.side[1]);
    st.pm = std::fabs(php[q - 1]);
    st.sg = sg[q - 1];
}

// A run: samples of one held frequency, four at a time, without division
// or fmodf:
// - the count: +1 per enabled sample, exact while below `bound`; at most
//   one wrap per group (periods of 8 or more), by one exact subtraction;
//   +0 on a stopped sample ((count + 1) * 0 modulo an infinite period);
// - the hold test: a count one above the count before gives a phase above
//   the phase before in magnitude (|c| (e + 1) - |c| e = |c| exceeds two
//   roundings while e + 1 < 2^20, and no phase is subnormal), so there
//   the frequency input is not even read; elsewhere (after a wrap or a
//   stop) it must equal the held one, or the run ends before that sample;
// - the phases, and the outputs from the phases before them. A stopped
//   sample's phase, c0 * +0, equals the running product of +0;
// - each output lifted by the sign term of the sample before it, which is
//   the held frequency's on a running sample and 0 on a stopped one.
// The common group (all running, no wrap) is a counter plus one product.
// Out of line, so that the build's check of the steady path can find it
// (tests/exports): the one with nocheck calls nothing, fmodf least of all.
template <bool nocheck>
__attribute__((noinline)) int run(Scalar &st, const Constants &k, const float *freq,
                                  const float *reset, float *out, int avail) {
    const Side &s = k.side[1];
    const float el = st.el;
    const std::uint32_t eb = bits(el);
    // +0 <= el < |period|, and el zero or not tiny: no subnormal phase,
    // which denormals-are-zero would read as 0 (a chain from el needs
    // el > 2^-24 anyway, see bound; this is for a first sample stopped).
    if (!(eb < bits(s.pabs)) || (eb != 0 && eb < 0x2B800000u /* 2^-40 */))
        return 0;
    // The first sample holds, or takes in the same frequency.
    if (!(std::fabs(st.ph) > st.pm) && bits(freq[0]) != k.key)
        return 0;
    // The phase before is this count's phase, so the second sample holds.
    if (bits(st.ph) != bits(k.phase_of(el, s)))
        return 0;
    // The first output is lifted by the running sign, as all outputs of
    // the common group are.
    if (bits(st.sg) != bits(s.sign))
        return 0;
    // el = odd * 2^q: el + n is exact while below 2^(q + 24).
    float bound = k.vbound;
    if (eb != 0) {
        const std::uint32_t exp = eb >> 23;
        const int tz = __builtin_ctz((eb & 0x7FFFFFu) | 0x800000u);
        const std::uint32_t e = exp + 1 + static_cast<std::uint32_t>(tz);
        const float g = e >= 255 ? from_bits(0x7F800000u) : from_bits(e << 23);
        bound = g < bound ? g : bound;
    }
    const float pb = s.pabs < bound ? s.pabs : bound;

    const f4 minus1 = splat(-1.0f), one = splat(1.0f), four = splat(4.0f), eight = splat(8.0f);
    const f4 steps = {1.0f, 2.0f, 3.0f, 4.0f};
    const f4 pv = splat(s.pabs), bv = splat(bound), pbv = splat(pb);
    const f4 cv = splat(s.c), invv = splat(k.inv), hfv = splat(k.hf);
    const f4 signv = splat(s.sign);
    const i4 key = simd::splat_bits(static_cast<std::int32_t>(k.key));
    const i4 none = simd::splat_bits(0);

    // The counts of the group before: lane 3 the current one; lane 2 below
    // it, as the entry checks proved the first sample's hold.
    f4 e = {el, el, -1.0f, el};
    f4 t = splat(el) + steps; // the next counts if nothing wraps
    f4 php = e;
    // The hold of the next group's first sample is not proven.
    bool carry = false;
    // The sign terms of the group before (lane 3 the current one), and
    // whether that one is the running sign.
    f4 sgv = signv;
    bool sign_kept = true;
    // A first count of 0 goes by the lane shift: t - 1 would be -0 there
    // when rounding down.
    bool plain_ok = eb != 0;
    int done = 0;
    for (;;) {
        if (plain_ok && !carry && sign_kept) {
            // Running, no wrap: each count is the one before plus 1.
            for (; done + 8 <= avail; done += 8) {
                const f4 t1 = t + four;
                const i4 go =
                    (minus1 < load(reset + done)) & (minus1 < load(reset + done + 4)) & (t1 < pbv);
                if (!all_lanes(go))
                    break;
                const f4 tm = t - one;
                outputs<nocheck>(out + done, phases(tm, cv, invv, hfv, one), signv, 4);
                php = phases(tm + four, cv, invv, hfv, one);
                outputs<nocheck>(out + done + 4, php, signv, 4);
                e = t1;
                t = t + eight; // (not t1 + 4: one add per step of the chain)
            }
            if (done + 4 <= avail && all_lanes((minus1 < load(reset + done)) & (t < pbv))) {
                php = phases(t - one, cv, invv, hfv, one);
                outputs<nocheck>(out + done, php, signv, 4);
                e = t;
                t = t + four;
                done += 4;
                continue;
            }
        }
        // The last group may be short: its inputs come from copies padded
        // with running samples of the held frequency, and only its own
        // lanes are stored.
        const float *xp = reset + done, *fp = freq + done;
        int valid = 4;
        float xs[4], fs[4];
        if (done + 4 > avail) {
            valid = avail - done;
            if (valid <= 0)
                break;
            for (int j = 0; j < 4; j++) {
                xs[j] = j < valid ? xp[j] : 0.0f;
                fs[j] = j < valid ? fp[j] : k.hf;
            }
            xp = xs;
            fp = fs;
        }
        plain_ok = true;
        const f4 x = load(xp);
        f4 next, tm, sign;
        i4 unproven;
        if (all_lanes((minus1 < x) & (t < bv))) {
            // All running: a wrap (t - |period| >= 0, its sign bit cleared
            // for +0 in any rounding mode, as fmodf gives).
            next = select(pv <= t, simd::abs(t - pv), t);
            tm = later(e, next);
            // The sample after a fall in the count does not hold.
            unproven = later(none, next < tm);
            if (carry)
                unproven = unproven | i4{-1, 0, 0, 0};
            sign = signv;
        } else {
            // Stopped lanes (x not a number, or -1) and other values.
            const f4 lanes = {0.0f, 1.0f, 2.0f, 3.0f};
            const i4 en = ~(x == minus1) & (x == x);
            // The last stopped lane at or before each lane, -1 for none: a
            // prefix maximum in two shifts.
            f4 z = select(en, minus1, lanes);
            z = simd::max(z, later(minus1, z));
            z = simd::max(z, later2(minus1, z));
            // Lanes before any stopped one go on from the count before.
            const i4 chain = z < splat(0.0f);
            if (any_lane(chain & (bv <= t)))
                break;
            const f4 cont = select(chain & (pv <= t), simd::abs(t - pv), t);
            // Lanes from a stopped one on count from it: 0 there (+0 in any
            // rounding mode), then 1, 2, 3.
            next = select(chain, cont, simd::abs(lanes - z));
            tm = later(e, next);
            // The count two samples before: a hold is proven where the
            // count before rose.
            unproven = tm <= later2(e, next);
            // The sign is that of a running sample only (w = held * 0 is
            // never below 0 for a finite frequency).
            sign = as_float(en & as_int(signv));
        }
        // Unproven holds need the held frequency at the input.
        const int bad = simd::lanes_mask(~(simd::load_bits(fp) == key) & unproven);
        const f4 ph4 = phases(tm, cv, invv, hfv, one);
        const f4 lift = later(sgv, sign);
        if (bad != 0 || valid < 4) {
            // Up to the first sample that may take in another frequency.
            int q = bad != 0 ? __builtin_ctz(static_cast<unsigned>(bad)) : 4;
            q = q < valid ? q : valid;
            if (q == 0)
                break;
            outputs<nocheck>(out + done, ph4, lift, q);
            settle(st, k, next, ph4, sign, q);
            return done + q;
        }
        outputs<nocheck>(out + done, ph4, lift, 4);
        e = next;
        php = ph4;
        sgv = sign;
        // (With nocheck every sign term is 0.)
        if constexpr (!nocheck)
            sign_kept = bits(sign[3]) == bits(s.sign);
        t = simd::last(next) + steps;
        // The next group's first hold is proven only after a rising count.
        carry = (simd::lanes_mask(tm < next) & 8) == 0;
        done += 4;
    }
    if (done == 0)
        return 0;
    settle(st, k, e, php, sgv, 4);
    return done;
}

} // namespace

int run_rising(Scalar &st, const Constants &k, const float *freq, const float *reset, float *out,
               int avail) {
    return k.nocheck ? run<true>(st, k, freq, reset, out, avail)
                     : run<false>(st, k, freq, reset, out, avail);
}

// Frequencies that make w = held * enable zero either way (0, or a
// subnormal where the modes flush it), once the count is +0: the phase
// stays a signed zero, so the hold test fails every sample and each
// sample takes in its frequency f; while f * 1 is 0 too, as the
// per-sample arithmetic computes it, (0 + 1) * 0 modulo an infinite
// period is +0 again, the phase is 0 with the sign of f (with or without
// enable), and the output is the phase before plus 0.
int run_still(Scalar &st, Constants &k, const float *freq, float *out, int avail) {
    // (The sign term of such samples is 0, and so must be the one before.)
    if (bits(st.el) != 0 || (bits(st.ph) & 0x7FFFFFFFu) != 0 || bits(st.pm) != 0 ||
        bits(st.sg) != 0)
        return 0;
    const f4 one = splat(1.0f), zero = splat(0.0f);
    f4 before = splat(st.ph); // lane 3: the phase before
    f4 taken = splat(k.hf);   // lane 3: the frequency taken in last
    int done = 0;
    for (; done + 4 <= avail; done += 4) {
        const f4 f = load(freq + done);
        if (!all_lanes(f * one == zero))
            break;
        const f4 ph = as_float(as_int(f) & static_cast<std::int32_t>(0x80000000u));
        simd::store(out + done, later(before, ph) + zero);
        before = ph;
        taken = f;
    }
    float ph = before[3];
    float last = taken[3];
    // The output may share the frequency's buffer: each f is read first.
    for (; done < avail; done++) {
        const float f = freq[done];
        if (!(f * 1.0f == 0.0f))
            break;
        out[done] = ph + 0.0f;
        ph = std::copysign(0.0f, f);
        last = f;
    }
    if (done > 0) {
        st.ph = ph;
        if (bits(last) != k.key)
            k.refill(last);
    }
    return done;
}

} // namespace phasor
