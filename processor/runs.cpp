#include "processor/runs.h"

#include <type_traits>

#include "platform/simd.h"
#include "processor/samples.h"
#include "processor/step.h"
#include "util/build.h"

VANTO_BEGIN

// One source for every target, through the compilers' vector
// extensions: on x86 and arm64 they give the packed SSE2 and NEON
// instructions that hand-written intrinsics would, and on armhf, where no
// vector unit may be assumed, scalar VFP code that follows FPSCR like the
// scalar step. On x86-64 it is compiled once more with AVX2, as the vex
// build of a twin (platform/paths.h; VANTO_PATH names the build). Every
// function of the runs is inlined into the two entries (flatten), so that
// a build shares no out-of-line code with the rest, which a linker could
// otherwise pick from the other build's object.
namespace phasor::VANTO_PATH {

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

// Parts of one function, run<nocheck>: the steady path must stay free of
// calls (tests/exports).
#define RUN_PART inline __attribute__((always_inline))

// The held frequency's constants of a run, in four lanes.
struct Lanes {
    f4 period_mag;
    f4 bound;       // counts are exact below it (run's entry)
    f4 plain_bound; // and below |period| too: no wrap
    f4 slope;
    f4 inv_rate;
    f4 held_freq;
    f4 sign;
    i4 held_bits;
};

// The group before, lane 3 its last sample, as far as the next group
// needs it.
struct Group {
    f4 elapsed;
    // The phases of the samples before its lanes: their magnitudes are the
    // lanes' phase_mag.
    f4 phase_before;
    f4 sign;
    // The next group's counts if nothing wraps.
    f4 unwrapped;
    // The hold of the next group's first sample is not proven.
    bool first_unproven;
    // The next groups may take the steady path: no unproven hold, the
    // running sign term, and no first count of 0 (unwrapped - 1 would be
    // -0 there when rounding down; the lane shift gives +0).
    bool steady;
};

// The phases of counts, in the build's product order (enable 1).
template <class V> RUN_PART V phases(const Lanes &v, V elapsed) {
    return phase_product<native>(elapsed, simd::spread<V>(splat(1.0f)), simd::spread<V>(v.inv_rate),
                                 simd::spread<V>(v.held_freq), simd::spread<V>(v.slope));
}

// Stores the outputs of lanes [0, q) from the phases before them, each
// lifted by the sign term of the sample before it: q is short of the
// lanes in a last group of four only. Into doubles by the hardware's
// widening: no output of a run is subnormal (doc/exactness.md).
template <bool nocheck, class V, class S>
RUN_PART void outputs(S *out, V phase_before, V sign_before, int q = simd::width<V>) {
    if constexpr (nocheck) {
        // 0 <= phase < 1, never subnormal, sign 0: fmodf(phase + 0, 1) is
        // the phase.
        (void)sign_before;
        if (q == simd::width<V>) {
            simd::store(out, phase_before);
            return;
        }
        // Lane by lane (a loop would become a call of memcpy).
        out[0] = phase_before[0];
        if (q > 1)
            out[1] = phase_before[1];
        if (q > 2)
            out[2] = phase_before[2];
    } else {
        const V a = phase_before + sign_before;
        // (Always so in a common group, whose periods are at most 2^20
        // samples; the lanes stay the rule's whatever they hold.)
        if (q == simd::width<V> && all_lanes(simd::abs(a) < simd::spread<V>(splat(1.0f)))) {
            simd::store(out, a);
            return;
        }
        for (int j = 0; j < q; j++)
            out[j] = rem1(a[j]);
    }
}

// Leaves the state at lane q - 1 of a group. (The lanes come by value:
// an index that is not a constant would keep the group in memory.)
RUN_PART void settle(State &st, const Constants &k, f4 elapsed, f4 phase_before, f4 sign, int q) {
    st.elapsed = elapsed[q - 1];
    st.phase = k.phase_of(st.elapsed, k.running);
    st.phase_mag = std::fabs(phase_before[q - 1]);
    st.sign = sign[q - 1];
}

// Whether a run may start from this state, and the bound below which its
// counts rise exactly (0 if it may not): +0 <= elapsed < |period|, and
// elapsed zero or not tiny, so no phase is subnormal, which
// denormals-are-zero would read as 0 (a chain from elapsed needs
// elapsed > 2^-24 anyway, see bound; this is for a first sample stopped).
RUN_PART float entry_bound(const State &st, const Constants &k, float first_freq) {
    const Side &s = k.running;
    const std::uint32_t eb = bits(st.elapsed);
    if (!(eb < bits(s.period_mag)) || (eb != 0 && eb < 0x2B800000u /* 2^-40 */))
        return 0.0f;
    // The first sample holds, or takes in the same frequency.
    if (!(std::fabs(st.phase) > st.phase_mag) && bits(first_freq) != bits(k.held_freq))
        return 0.0f;
    // The phase before is this count's phase, so the second sample holds.
    if (bits(st.phase) != bits(k.phase_of(st.elapsed, s)))
        return 0.0f;
    // The first output is lifted by the running sign, as all outputs of
    // the common group are.
    if (bits(st.sign) != bits(s.sign))
        return 0.0f;
    // elapsed = odd * 2^q: elapsed + n is exact while below 2^(q + 24).
    float bound = k.count_bound;
    if (eb != 0) {
        const std::uint32_t exp = eb >> 23;
        const int tz = __builtin_ctz((eb & 0x7FFFFFu) | 0x800000u);
        const std::uint32_t e = exp + 1 + static_cast<std::uint32_t>(tz);
        const float g = e >= 255 ? from_bits(0x7F800000u) : from_bits(e << 23);
        bound = g < bound ? g : bound;
    }
    return bound;
}

// The steps of eight samples of the common groups, from the counts t of
// the next four: the counts for the samples after them. A step is one
// vector of eight lanes where they are one register in this build (the
// vex path), else two of four, with the same bits and decisions
// (doc/exactness.md).
template <bool nocheck, class V, class S>
RUN_PART f4 steady_eights(Group &g, const Lanes &v, const S *reset, S *out, int &done, int avail,
                          f4 t) {
    constexpr int n = simd::width<V>, vectors = 8 / n;
    const V minus1 = simd::spread<V>(splat(-1.0f)), one = simd::spread<V>(splat(1.0f)),
            eight = simd::spread<V>(splat(8.0f)), plain_bound = simd::spread<V>(v.plain_bound);
    // The counts of each vector of a step, and those of the last step.
    V c[vectors], last[vectors];
    if constexpr (vectors == 1)
        c[0] = simd::join<V>(t, t + splat(4.0f));
    else
        c[0] = t, c[1] = t + splat(4.0f);
    for (int k = 0; k < vectors; k++)
        last[k] = c[k];
    const int from = done;
    for (; done + 8 <= avail; done += 8) {
        // (The last vector's counts are the step's highest.)
        auto go = c[vectors - 1] < plain_bound;
        for (int k = 0; k < vectors; k++)
            go = go & (minus1 < simd::load<V>(reset + done + k * n));
        if (!all_lanes(go))
            break;
        for (int k = 0; k < vectors; k++) {
            outputs<nocheck>(out + done + k * n, phases(v, c[k] - one), simd::spread<V>(v.sign));
            last[k] = c[k];
            c[k] = c[k] + eight;
        }
    }
    if (done != from) {
        g.elapsed = simd::upper(last[vectors - 1]);
        g.phase_before = phases(v, g.elapsed - splat(1.0f));
    }
    return simd::lower(c[0]);
}

// The lean steps (run_lean, the vex path): steady_eights' steps, and
// those in which the counts reach the period too, wrapped there by one
// exact subtraction. The sample after a wrap must read the held
// frequency, or the steps end before its step; where it is the first of
// the next step (the wrap was the last lane), pending says so, and the
// steps end before it unless it reads the held frequency too.
template <bool nocheck, class V, class S>
RUN_PART f4 lean_eights(Group &g, const Lanes &v, const S *freq, const S *reset, S *out, int &done,
                        int avail, f4 t, bool &pending) {
    static_assert(simd::width<V> == 8);
    const V minus1 = simd::spread<V>(splat(-1.0f)), one = simd::spread<V>(splat(1.0f)),
            eight = simd::spread<V>(splat(8.0f)), plain_bound = simd::spread<V>(v.plain_bound),
            bound = simd::spread<V>(v.bound), period = simd::spread<V>(v.period_mag),
            sign = simd::spread<V>(v.sign);
    const std::uint32_t held = bits(v.held_freq[0]);
    // The counts of a step, those of the last step, and where that one
    // wrapped, the counts before its lanes.
    V c = simd::join<V>(t, t + splat(4.0f)), last = c, before = c;
    bool wrapped = false;
    const int from = done;
    pending = false;
    for (; done + 8 <= avail; done += 8) {
        const auto go = minus1 < simd::load<V>(reset + done);
        if (!pending && all_lanes(go & (c < plain_bound))) {
            outputs<nocheck>(out + done, phases(v, c - one), sign);
            last = c;
            c = c + eight;
            wrapped = false;
            continue;
        }
        if (!all_lanes(go & (c < bound)) || (pending && bits(compared(freq[done])) != held))
            break;
        // The lanes that wrap, from the first on: a period of 8 or more
        // wraps at most once in a step.
        const int wraps = simd::lanes_mask(period <= c);
        const int after = wraps != 0 ? __builtin_ctz(static_cast<unsigned>(wraps)) + 1 : 8;
        if (after < 8 && bits(compared(freq[done + after])) != held)
            break;
        pending = wraps != 0 && after == 8;
        // Counts and the period are multiples of the counts' least step
        // below the bound, so each difference is exact; abs makes a zero
        // +0 in any rounding mode, as fmodf does.
        const V over = c - period, b = c - one;
        last = simd::abs(period <= c ? over : c);
        before = simd::abs(period <= b ? over - one : b);
        outputs<nocheck>(out + done, phases(v, before), sign);
        c = (wraps != 0 ? over : c) + eight;
        wrapped = true;
    }
    if (done != from) {
        g.elapsed = simd::upper(last);
        g.phase_before = phases(v, wrapped ? simd::upper(before) : g.elapsed - splat(1.0f));
    }
    return simd::lower(c);
}

// The common groups, all running: each count the one before plus 1 (lean
// steps wrap too), and the frequency input not read (lean steps read it
// after a wrap). Eight samples at a time, then four. What ends the steps
// ends the groups after them too (a stop, the bound, a wrap, fewer than
// eight samples left), so that the next group is the other groups'.
template <bool nocheck, bool lean, class S>
RUN_PART void steady_groups(Group &g, const Lanes &v, const S *freq, const S *reset, S *out,
                            int &done, int avail) {
    const f4 minus1 = splat(-1.0f), one = splat(1.0f), four = splat(4.0f);
    using Eight = std::conditional_t<cpu::one_register8, f8, f4>;
    bool pending = false;
    f4 t;
    if constexpr (lean) {
        t = lean_eights<nocheck, Eight>(g, v, freq, reset, out, done, avail, g.unwrapped, pending);
        // The next sample follows a wrap: the other groups read its
        // frequency.
        if (pending) {
            g.unwrapped = t;
            g.first_unproven = true, g.steady = false;
            return;
        }
    } else {
        (void)freq;
        t = steady_eights<nocheck, Eight>(g, v, reset, out, done, avail, g.unwrapped);
    }
    if (done + 4 <= avail && all_lanes((minus1 < load(reset + done)) & (t < v.plain_bound))) {
        g.phase_before = phases(v, t - one);
        outputs<nocheck>(out + done, g.phase_before, v.sign);
        g.elapsed = t;
        g.unwrapped = t + four;
        done += 4;
        return;
    }
    g.unwrapped = t;
}

// The counts of any other group of four: wraps, stopped lanes, and the
// lanes whose hold is not proven. Not ok where a lane may count past the
// bound: the run ends before the group.
struct Counts {
    f4 elapsed;
    f4 elapsed_before;
    f4 sign;
    i4 unproven;
    bool ok;
};

RUN_PART Counts count_group(const Group &g, const Lanes &v, f4 reset) {
    const f4 minus1 = splat(-1.0f);
    const f4 t = g.unwrapped;
    Counts c;
    c.ok = true;
    if (all_lanes((minus1 < reset) & (t < v.bound))) {
        // All running: a wrap (t - |period| >= 0, its sign bit cleared for
        // +0 in any rounding mode, as fmodf gives).
        c.elapsed = select(v.period_mag <= t, simd::abs(t - v.period_mag), t);
        c.elapsed_before = later(g.elapsed, c.elapsed);
        // The sample after a fall in the count does not hold.
        c.unproven = later(simd::splat_bits(0), c.elapsed < c.elapsed_before);
        if (g.first_unproven)
            c.unproven = c.unproven | i4{-1, 0, 0, 0};
        c.sign = v.sign;
        return c;
    }
    // Stopped lanes (reset not a number, or -1) and other values.
    const f4 lanes = {0.0f, 1.0f, 2.0f, 3.0f};
    const i4 enabled = ~(reset == minus1) & (reset == reset);
    // The last stopped lane at or before each lane, -1 for none: a prefix
    // maximum in two shifts.
    f4 z = select(enabled, minus1, lanes);
    z = simd::max(z, later(minus1, z));
    z = simd::max(z, later2(minus1, z));
    // Lanes before any stopped one go on from the count before.
    const i4 chain = z < splat(0.0f);
    if (any_lane(chain & (v.bound <= t))) {
        c.ok = false;
        return c;
    }
    const f4 cont = select(chain & (v.period_mag <= t), simd::abs(t - v.period_mag), t);
    // Lanes from a stopped one on count from it: 0 there (+0 in any
    // rounding mode), then 1, 2, 3.
    c.elapsed = select(chain, cont, simd::abs(lanes - z));
    c.elapsed_before = later(g.elapsed, c.elapsed);
    // The count two samples before: a hold is proven where the count
    // before rose.
    c.unproven = c.elapsed_before <= later2(g.elapsed, c.elapsed);
    // The sign is that of a running sample only (w = held * 0 is never
    // below 0 for a finite frequency).
    c.sign = as_float(enabled & as_int(v.sign));
    return c;
}

// The inputs of a last group that is short, samples [done, avail): its
// lanes, then lanes padded with running samples of the held frequency;
// only its own lanes are stored. Taken from the four samples that end at
// avail where there are four (those before done may already hold outputs,
// where the buffers are shared; they are not used), else from copies.
template <class S>
RUN_PART void tail_lanes(const Lanes &v, const S *reset, const S *freq, int done, int avail, f4 &x,
                         i4 &f) {
    const int valid = avail - done;
    if (avail < 4) {
        float xs[4], fs[4];
        for (int j = 0; j < 4; j++) {
            xs[j] = j < valid ? compared(reset[done + j]) : 0.0f;
            fs[j] = j < valid ? compared(freq[done + j]) : v.held_freq[0];
        }
        x = load(xs);
        f = simd::load_bits(fs);
        return;
    }
    const f4 xl = load(reset + avail - 4), zero = splat(0.0f);
    const i4 fl = simd::load_bits(freq + avail - 4);
    if (valid == 1) {
        x = __builtin_shufflevector(xl, zero, 3, 4, 5, 6);
        f = __builtin_shufflevector(fl, v.held_bits, 3, 4, 5, 6);
    } else if (valid == 2) {
        x = __builtin_shufflevector(xl, zero, 2, 3, 4, 5);
        f = __builtin_shufflevector(fl, v.held_bits, 2, 3, 4, 5);
    } else {
        x = __builtin_shufflevector(xl, zero, 1, 2, 3, 4);
        f = __builtin_shufflevector(fl, v.held_bits, 1, 2, 3, 4);
    }
}

// A run: samples of one held frequency, four at a time, without division
// or fmodf:
// - the count: +1 per enabled sample, exact while below `bound`; at most
//   one wrap per group (periods of 8 or more), by one exact subtraction;
//   +0 on a stopped sample ((count + 1) * 0 modulo an infinite period);
// - the hold test: a count one above the count before gives a phase above
//   the phase before in magnitude (|slope| (e + 1) - |slope| e = |slope|
//   exceeds two roundings while e + 1 < 2^20, and no phase is subnormal),
//   so there the frequency input is not even read; elsewhere (after a
//   wrap or a stop) it must equal the held one, or the run ends before
//   that sample;
// - the phases, and the outputs from the phases before them. A stopped
//   sample's phase, slope0 * +0, equals the running product of +0;
// - each output lifted by the sign term of the sample before it, which is
//   the held frequency's on a running sample and 0 on a stopped one.
// The common group (all running, no wrap) is a counter plus one product.
// The lanes of a run's constants, for counts below bound.
RUN_PART Lanes lanes_of(const Constants &k, float bound) {
    const Side &s = k.running;
    const float plain_bound = s.period_mag < bound ? s.period_mag : bound;
    return {splat(s.period_mag),    splat(bound),
            splat(plain_bound),     splat(s.slope),
            splat(k.rate.inv_rate), splat(k.held_freq),
            splat(s.sign),          simd::splat_bits(static_cast<std::int32_t>(bits(k.held_freq)))};
}

// The group before the first, from the current count el: lane 3 that
// count, lane 2 below it, as the entry checks proved the first sample's
// hold.
RUN_PART Group group_before(float el, const Lanes &v) {
    Group g;
    g.elapsed = f4{el, el, -1.0f, el};
    // (Set by the first group.)
    g.phase_before = splat(0.0f);
    g.sign = v.sign;
    g.unwrapped = splat(el) + f4{1.0f, 2.0f, 3.0f, 4.0f};
    g.first_unproven = false;
    g.steady = bits(el) != 0;
    return g;
}

// One stretch of a run, from sample `start` on, under the constants k:
// returns where it ended, and at_start tells that it ended before a
// sample that may take in another frequency, with the state left at the
// sample before it. Its set-up, then its groups.
template <bool nocheck, bool lean, class S>
RUN_PART int stretch(State &st, const Constants &k, const S *freq, const S *reset, S *out,
                     int start, int avail, bool &at_start) {
    const float bound = entry_bound(st, k, compared(freq[start]));
    if (bound == 0.0f)
        return start;
    const Lanes v = lanes_of(k, bound);
    Group g = group_before(st.elapsed, v);
    const Side &s = k.running;
    const f4 steps = {1.0f, 2.0f, 3.0f, 4.0f};
    int done = start;
    for (;;) {
        if (g.steady)
            steady_groups<nocheck, lean>(g, v, freq, reset, out, done, avail);
        int valid = 4;
        f4 x;
        i4 f;
        if (done + 4 <= avail) {
            x = load(reset + done);
            f = simd::load_bits(freq + done);
        } else {
            valid = avail - done;
            if (valid <= 0)
                break;
            tail_lanes(v, reset, freq, done, avail, x, f);
        }
        const Counts c = count_group(g, v, x);
        if (!c.ok)
            break;
        // Unproven holds need the held frequency at the input.
        const int other = simd::lanes_mask(~(f == v.held_bits) & c.unproven);
        const f4 phase_before = phases(v, c.elapsed_before);
        const f4 sign_before = later(g.sign, c.sign);
        if (other != 0 || valid < 4) {
            // Up to the first sample that may take in another frequency.
            int q = other != 0 ? __builtin_ctz(static_cast<unsigned>(other)) : 4;
            q = q < valid ? q : valid;
            at_start = q < valid;
            if (q == 0)
                break;
            outputs<nocheck>(out + done, phase_before, sign_before, q);
            settle(st, k, c.elapsed, phase_before, c.sign, q);
            return done + q;
        }
        outputs<nocheck>(out + done, phase_before, sign_before);
        g.elapsed = c.elapsed;
        g.phase_before = phase_before;
        g.sign = c.sign;
        g.unwrapped = simd::last(c.elapsed) + steps;
        // The next group's first hold is proven only after a rising count.
        g.first_unproven = (simd::lanes_mask(c.elapsed_before < c.elapsed) & 8) == 0;
        // (With nocheck every sign term is 0.)
        g.steady = !g.first_unproven && (nocheck || bits(c.sign[3]) == bits(s.sign));
        done += 4;
    }
    if (done == start)
        return start;
    settle(st, k, g.elapsed, g.phase_before, g.sign, 4);
    return done;
}

// A period that begins at another frequency inside a run: the scalar step
// of that sample (processor/step.h), where it takes in the frequency, the
// new constants allow a run, and its count needs no fmodf; false, with
// nothing changed, where the scalar step must take it. The state is that
// before the sample, f and x its inputs, read before its output is
// written.
template <bool nocheck, class S>
RUN_PART bool take_in(State &st, InForce &in_force, float f, float x, S *out) {
    const float phase_mag = std::fabs(st.phase);
    const bool enabled = x == x && x != -1.0f;
    if (phase_mag > st.phase_mag || bits(f) == bits(st.held_freq) || !enabled)
        return false;
    const Constants k = constants_of(f, in_force.constants().rate);
    const Side &s = k.running;
    if (!k.rising_ok)
        return false;
    // rem(count, s) where it is one of its shortcuts (rising_ok: the
    // count is counted as elapsed + 1).
    const float count = count_before(st.elapsed) + 1.0f;
    if (!rem_shortcut(count, s))
        return false;
    const float elapsed = rem(count, s);
    // The output is the phase before lifted by its sign term: with nocheck
    // (the run's constants had it too) the phase itself, as in outputs().
    float y;
    if constexpr (nocheck)
        y = st.phase;
    else
        y = rem1(st.phase + st.sign);
    in_force.adopt(k);
    st = State{phase_mag, f, elapsed, k.phase_of(elapsed, s), s.sign};
    *out = y;
    return true;
}

// A run: stretches of held frequencies, each taken in without leaving the
// run where take_in can.
template <bool nocheck, bool lean, class S>
RUN_PART int stretches(State &st, InForce &in_force, const S *freq, const S *reset, S *out,
                       int avail) {
    int done = 0;
    for (;;) {
        bool at_start = false;
        done = stretch<nocheck, lean>(st, in_force.constants(), freq, reset, out, done, avail,
                                      at_start);
        // (The frequency is taken in: a double rounds exactly.)
        if (!at_start ||
            !take_in<nocheck>(st, in_force, taken(freq[done]), compared(reset[done]), out + done))
            return done;
        // On where the new constants take this run (the other one is the
        // caller's to choose). (Below 3 samples the scalar steps cost less
        // than starting a run.)
        if (avail - ++done < 3 || in_force.constants().nocheck != nocheck)
            return done;
    }
}

// The runs, out of line, so that the build's check of the steady path can
// find them (tests/exports): those with nocheck call nothing, fmodf least
// of all. run_lean takes the lean steps (the vex path only: there eight
// lanes are one register); each is a function of its own, so that neither
// costs the other registers.
template <bool nocheck, class S>
__attribute__((noinline, flatten)) int run(State &st, InForce &in_force, const S *freq,
                                           const S *reset, S *out, int avail) {
    return stretches<nocheck, false>(st, in_force, freq, reset, out, avail);
}

template <bool nocheck, class S>
__attribute__((noinline, flatten)) int run_lean(State &st, InForce &in_force, const S *freq,
                                                const S *reset, S *out, int avail) {
    return stretches<nocheck, true>(st, in_force, freq, reset, out, avail);
}

template <class S>
RUN_PART int rising(State &st, InForce &in_force, const S *freq, const S *reset, S *out,
                    int avail) {
    return in_force.constants().nocheck ? run<true>(st, in_force, freq, reset, out, avail)
                                        : run<false>(st, in_force, freq, reset, out, avail);
}

// The lean steps pay for their set-up where the frequency input stays the
// held one at the wraps: where the first sample is the held frequency (a
// frequency that moves at every sample would end nearly every wrapping
// step). The plain path has none.
template <class S>
RUN_PART int long_rising(State &st, InForce &in_force, const S *freq, const S *reset, S *out,
                         int avail) {
    if constexpr (cpu::one_register8) {
        if (bits(compared(freq[0])) == bits(in_force.constants().held_freq))
            return in_force.constants().nocheck
                       ? run_lean<true>(st, in_force, freq, reset, out, avail)
                       : run_lean<false>(st, in_force, freq, reset, out, avail);
    }
    return rising(st, in_force, freq, reset, out, avail);
}

// Frequencies that make w = held_freq * enable zero either way (0, or a
// subnormal where the modes flush it), once the count is +0: the phase
// stays a signed zero, so the hold test fails every sample and each
// sample takes in its frequency f; while f * 1 is 0 too, as the
// per-sample rule computes it, (0 + 1) * 0 modulo an infinite period is
// +0 again, the phase is 0 with the sign of f (with or without enable),
// and the output is the phase before plus 0. Each f is taken in, so a
// group of doubles that a flush mode would round otherwise ends the
// groups: the samples after take the exact rounding.
template <class S> RUN_PART int still(State &st, const S *freq, S *out, int avail) {
    // (The sign term of such samples is 0, and so must be the one before.)
    if (bits(st.elapsed) != 0 || (bits(st.phase) & 0x7FFFFFFFu) != 0 || bits(st.phase_mag) != 0 ||
        bits(st.sign) != 0)
        return 0;
    const f4 one = splat(1.0f), zero = splat(0.0f);
    f4 before = splat(st.phase);         // lane 3: the phase before
    f4 taken_last = splat(st.held_freq); // lane 3: the frequency taken in last
    int done = 0;
    for (; done + 4 <= avail; done += 4) {
        const f4 f = load(freq + done);
        if (!all_lanes(f * one == zero) || any_flushable4(freq + done))
            break;
        const f4 phase = as_float(as_int(f) & static_cast<std::int32_t>(0x80000000u));
        simd::store(out + done, later(before, phase) + zero);
        before = phase;
        taken_last = f;
    }
    float phase = before[3];
    float held_freq = taken_last[3];
    // The output may share the frequency's buffer: each f is read first.
    for (; done < avail; done++) {
        const float f = taken(freq[done]);
        if (!(f * 1.0f == 0.0f))
            break;
        out[done] = phase + 0.0f;
        phase = std::copysign(0.0f, f);
        held_freq = f;
    }
    if (done > 0) {
        st.phase = phase;
        st.held_freq = held_freq;
    }
    return done;
}

} // namespace

// The entries, on float vectors and on double ones.
__attribute__((flatten)) int run_rising(State &st, InForce &in_force, const float *freq,
                                        const float *reset, float *out, int avail) {
    return rising(st, in_force, freq, reset, out, avail);
}

__attribute__((flatten)) int run_rising(State &st, InForce &in_force, const double *freq,
                                        const double *reset, double *out, int avail) {
    return rising(st, in_force, freq, reset, out, avail);
}

__attribute__((flatten)) int run_long(State &st, InForce &in_force, const float *freq,
                                      const float *reset, float *out, int avail) {
    return long_rising(st, in_force, freq, reset, out, avail);
}

__attribute__((flatten)) int run_long(State &st, InForce &in_force, const double *freq,
                                      const double *reset, double *out, int avail) {
    return long_rising(st, in_force, freq, reset, out, avail);
}

__attribute__((flatten)) int run_still(State &st, const float *freq, float *out, int avail) {
    return still(st, freq, out, avail);
}

__attribute__((flatten)) int run_still(State &st, const double *freq, double *out, int avail) {
    return still(st, freq, out, avail);
}

const Runs runs = {{run_rising, run_long, run_still}, {run_rising, run_long, run_still}};

} // namespace phasor::VANTO_PATH

VANTO_END
