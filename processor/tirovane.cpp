#include "processor/tirovane.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "ui/UI.h"
#include "util/floatbits.h"

namespace {

// The Windows build forms the phase product in another order and takes the
// sign of a NaN frequency as negative; both are part of its output.
#if defined(_WIN32)
constexpr bool windows_order = true;
#else
constexpr bool windows_order = false;
#endif

using floatbits::bits;
using floatbits::from_bits;

// A finite frequency above rate / FLT_MIN (only at rates below 4) gives a
// period below the smallest normal float, which flush-to-zero, the mode
// the object runs in, turns into 0: fmodf would then make the phasor NaN
// for good from a finite input. Such a period is shorter than any sample,
// so the count wraps to 0 at every sample instead. An infinite frequency
// keeps its NaN.
inline bool flushed_period(float period, float w) {
    return period == 0.0f && w == w && w != 0.0f && std::fabs(w) <= FLT_MAX;
}

// What a held frequency and an enable value fix for every sample they
// meet: computed once per frequency instead of once per sample, with the
// very operations of the per-sample arithmetic, so the bits are the same.
struct Side {
    float period;
    float pabs;  // |period|
    float pabs2; // 2 |period|, exact (or inf)
    float run;   // 0 or 1
    float sign;  // 0 or 1
    float c;     // (enable * inv_rate) * held frequency, the Linux product
    float en;    // 0 or 1
    bool run_one;
    bool flushed; // see rem()
};

// fmodf(a, period), exactly: a itself below |period|, one exact
// subtraction (Sterbenz) below 2 |period|, the library otherwise. Float
// compares are safe under denormals-are-zero: a flushed compare is true
// only when the real one is. The difference is never subnormal, which
// flush-to-zero would change: a = (elapsed + 1) * run is 0, NaN or at
// least 2^-25 in magnitude, so |period| > 2^-26 and the difference is a
// multiple of its ulp. copysign keeps a zero's sign in any rounding mode.
inline float rem(float a, const Side &s) {
    const float m = std::fabs(a);
    if (m < s.pabs)
        return a;
    if (m < s.pabs2)
        return std::copysign(m - s.pabs, a);
    if (s.flushed && a == a)
        return std::copysign(0.0f, a);
    return std::fmod(a, s.period);
}

// fmodf(b, 1.0f) the same way.
inline float rem1(float b) {
    const float m = std::fabs(b);
    if (m < 1.0f)
        return b;
    if (m < 2.0f)
        return std::copysign(m - 1.0f, b);
    return std::fmod(b, 1.0f);
}

// The constants of a held frequency. They are made anew in every call,
// not kept in the object: the public fields stay the whole state, and
// they hang on the floating-point modes, which only a read of MXCSR
// would tell, a read that waits for all SSE work in flight.
struct Constants {
    float rate;
    float inv;
    std::uint32_t key; // bits of the held frequency the sides are for
    float hf;
    Side side[2];
    bool have0;
    // For runs of the block loop below (enable 1).
    bool vec_ok;  // the frequency allows a run at all
    bool frozen;  // w = 0 whether enabled or not: see still()
    bool nocheck; // outputs are the phases themselves
    float vbound; // counts stay below this: 2^20 and P's binade

    float phase_of(float el, const Side &s) const {
        if constexpr (windows_order)
            return ((el * inv) * hf) * s.en;
        else
            return s.c * el;
    }

    // The constants of enable e for the held frequency.
    void fill(int e) {
        Side &s = side[e];
        // An opaque 1 or 0: a product with a known 1 would be folded away,
        // but under flush-to-zero or denormals-are-zero hf * 1 is not hf
        // for a subnormal hf, and the per-sample arithmetic multiplies.
        float en = e ? 1.0f : 0.0f;
        asm("" : "+x"(en));
        s.en = en;
        const float w = hf * s.en;
        s.period = rate / w;
        s.run = (w == w && w != 0.0f) ? 1.0f : 0.0f;
        if constexpr (windows_order)
            s.sign = (w < 0.0f || w != w) ? 1.0f : 0.0f;
        else
            s.sign = w < 0.0f ? 1.0f : 0.0f;
        s.c = (s.en * inv) * hf;
        s.pabs = std::fabs(s.period);
        s.pabs2 = 2.0f * s.pabs;
        s.run_one = s.run == 1.0f;
        s.flushed = flushed_period(s.period, w);
    }

    // A new held frequency. The constants of enable 0 follow on first use:
    // a division saved where nothing stops.
    void refill(float h) {
        key = bits(h);
        hf = h;
        have0 = false;
        fill(1);
        const Side &s = side[1];
        const float ah = std::fabs(h);
        // Periods of 8 samples or more (at most one wrap per group of 4),
        // counts below 2^20 (each phase then rises strictly above the one
        // before, see run()), and a frequency far from the subnormals.
        vec_ok =
            s.run_one && ah >= 0x1p-30f && ah <= 0x1p30f && s.pabs >= 8.0f && s.pabs <= 0x1p20f;
        vbound = 0x1p20f;
        nocheck = false;
        frozen = !s.run_one && ah <= FLT_MAX;
        if (vec_ok) {
            // 2^(e+1) for the binade [2^e, 2^(e+1)) of the period: counts
            // below it are multiples of the period's ulp.
            const float binade = from_bits((bits(s.pabs) & 0x7F800000u) + 0x00800000u);
            vbound = binade < vbound ? binade : vbound;
            // The phase grows with the count, so the largest count below
            // the period bounds every phase of a run.
            const float below = from_bits(bits(s.pabs) - 1);
            nocheck = h > 0.0f && phase_of(below, s) < 1.0f;
        }
    }

    const Side &get(bool en) {
        if (en)
            return side[1];
        if (!have0) {
            fill(0);
            have0 = true;
        }
        return side[0];
    }
};

// The count before a sample: a NaN count counts as -1, as if a period had
// just ended, so that the ramp starts again from 0 once the period is a
// number. The -1 is opaque: -1 + 1 is -0 when rounding down.
inline float count_before(float el) {
    if (__builtin_expect(el == el, 1))
        return el;
    float minus_one = -1.0f;
    asm("" : "+x"(minus_one));
    return minus_one;
}

// One sample, exactly as the per-sample arithmetic; the state in locals.
struct Scalar {
    float pm, el, ph, sg;

    inline float step(Constants &k, float f, float x) {
        const float pm0 = std::fabs(ph);
        // A rising phase keeps the held frequency, whose constants are
        // already there; only a frequency taken in may need new ones.
        if (!(pm0 > pm) && bits(f) != k.key)
            k.refill(f);
        const bool en = x == x && x != -1.0f;
        const Side &s = k.get(en);
        float a = count_before(el) + 1.0f;
        // (el + 1) * 1 is el + 1 bit for bit: el + 1 is never subnormal.
        if (!s.run_one)
            a = a * s.run;
        const float el0 = rem(a, s);
        const float ph0 = k.phase_of(el0, s);
        const float out = rem1(ph + sg);
        pm = pm0;
        el = el0;
        ph = ph0;
        sg = s.sign;
        return out;
    }
};

inline __m128i as_int(__m128 v) { return _mm_castps_si128(v); }
inline __m128 as_float(__m128i v) { return _mm_castsi128_ps(v); }

// The phases of four counts, in the build's product order (enable 1).
inline __m128 phases(__m128 tm, __m128 cv, __m128 invv, __m128 hfv, __m128 one) {
    if constexpr (windows_order)
        return _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(tm, invv), hfv), one);
    else
        return _mm_mul_ps(cv, tm);
}

// Stores the outputs of lanes [0, q) from the phases before them, plus
// each lane's sign term.
template <bool nocheck> inline void outputs(float *out, __m128 php, __m128 sign, int q) {
    if constexpr (nocheck) {
        // 0 <= phase < 1, never subnormal, sign 0: fmodf(phase + 0, 1) is
        // the phase.
        (void)sign;
        if (q == 4) {
            _mm_storeu_ps(out, php);
            return;
        }
        alignas(16) float lane[4];
        _mm_store_ps(lane, php);
        for (int j = 0; j < q; j++)
            out[j] = lane[j];
    } else {
        const __m128 a = _mm_add_ps(php, sign);
        const __m128 mag = _mm_and_ps(a, as_float(_mm_set1_epi32(0x7FFFFFFF)));
        if (q == 4 && _mm_movemask_ps(_mm_cmplt_ps(mag, _mm_set1_ps(1.0f))) == 15) {
            _mm_storeu_ps(out, a);
            return;
        }
        alignas(16) float lane[4];
        _mm_store_ps(lane, a);
        for (int j = 0; j < q; j++)
            out[j] = rem1(lane[j]);
    }
}

// Leaves the state at lane q - 1 of a group: its count, its phase, the
// magnitude of the phase before it, and its sign term.
inline void settle(Scalar &st, const Constants &k, __m128 e, __m128 php, __m128 sg, int q) {
    alignas(16) float lane[4];
    _mm_store_ps(lane, e);
    st.el = lane[q - 1];
    st.ph = k.phase_of(st.el, k.side[1]);
    _mm_store_ps(lane, php);
    st.pm = std::fabs(lane[q - 1]);
    _mm_store_ps(lane, sg);
    st.sg = lane[q - 1];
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
// Returns the samples done; 0 when no run can start here.
template <bool nocheck>
int run(Scalar &st, const Constants &k, const float *freq, const float *reset, float *out,
        int avail) {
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

    const __m128 minus1 = _mm_set1_ps(-1.0f), one = _mm_set1_ps(1.0f), four = _mm_set1_ps(4.0f);
    const __m128 eight = _mm_set1_ps(8.0f);
    const __m128 steps = _mm_set_ps(4.0f, 3.0f, 2.0f, 1.0f);
    const __m128 pv = _mm_set1_ps(s.pabs), bv = _mm_set1_ps(bound), pbv = _mm_set1_ps(pb);
    const __m128 cv = _mm_set1_ps(s.c), invv = _mm_set1_ps(k.inv), hfv = _mm_set1_ps(k.hf);
    const __m128 signv = _mm_set1_ps(s.sign);
    const __m128 magmask = as_float(_mm_set1_epi32(0x7FFFFFFF));
    const __m128i key = _mm_set1_epi32(static_cast<int>(k.key));

    // The counts of the group before: lane 3 the current one; lane 2 below
    // it, as the entry checks proved the first sample's hold.
    __m128 e = _mm_set_ps(el, -1.0f, el, el);
    __m128 t = _mm_add_ps(_mm_set1_ps(el), steps); // the next counts if nothing wraps
    __m128 php = e;
    // The hold of the next group's first sample is not proven.
    bool carry = false;
    // The sign terms of the group before (lane 3 the current one), and
    // whether that one is the running sign.
    __m128 sgv = signv;
    bool sign_kept = true;
    // A first count of 0 goes by the lane shift: t - 1 would be -0 there
    // when rounding down.
    bool plain_ok = eb != 0;
    int done = 0;
    for (;;) {
        if (plain_ok && !carry && sign_kept) {
            // Running, no wrap: each count is the one before plus 1.
            for (; done + 8 <= avail; done += 8) {
                const __m128 t1 = _mm_add_ps(t, four);
                const __m128 go =
                    _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(minus1, _mm_loadu_ps(reset + done)),
                                          _mm_cmplt_ps(minus1, _mm_loadu_ps(reset + done + 4))),
                               _mm_cmplt_ps(t1, pbv));
                if (_mm_movemask_ps(go) != 15)
                    break;
                const __m128 tm = _mm_sub_ps(t, one);
                outputs<nocheck>(out + done, phases(tm, cv, invv, hfv, one), signv, 4);
                php = phases(_mm_add_ps(tm, four), cv, invv, hfv, one);
                outputs<nocheck>(out + done + 4, php, signv, 4);
                e = t1;
                t = _mm_add_ps(t, eight); // (not t1 + 4: one add per step of the chain)
            }
            if (done + 4 <= avail &&
                _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(minus1, _mm_loadu_ps(reset + done)),
                                           _mm_cmplt_ps(t, pbv))) == 15) {
                php = phases(_mm_sub_ps(t, one), cv, invv, hfv, one);
                outputs<nocheck>(out + done, php, signv, 4);
                e = t;
                t = _mm_add_ps(t, four);
                done += 4;
                continue;
            }
        }
        // The last group may be short: its inputs come from copies padded
        // with running samples of the held frequency, and only its own
        // lanes are stored.
        const float *xp = reset + done, *fp = freq + done;
        int valid = 4;
        alignas(16) float xs[4], fs[4];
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
        const __m128 x = _mm_loadu_ps(xp);
        __m128 next, tm, sign;
        __m128i unproven;
        if (_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(minus1, x), _mm_cmplt_ps(t, bv))) == 15) {
            // All running: a wrap (t - |period| >= 0, its sign bit cleared
            // for +0 in any rounding mode, as fmodf gives).
            const __m128 wrap = _mm_cmple_ps(pv, t);
            const __m128 sub = _mm_and_ps(_mm_sub_ps(t, pv), magmask);
            next = _mm_or_ps(_mm_and_ps(wrap, sub), _mm_andnot_ps(wrap, t));
            tm = as_float(
                _mm_or_si128(_mm_slli_si128(as_int(next), 4), _mm_srli_si128(as_int(e), 12)));
            // The sample after a fall in the count does not hold.
            unproven = _mm_slli_si128(as_int(_mm_cmplt_ps(next, tm)), 4);
            if (carry)
                unproven = _mm_or_si128(unproven, _mm_set_epi32(0, 0, 0, -1));
            sign = signv;
        } else {
            // Stopped lanes (x not a number, or -1) and other values.
            const __m128 lanes = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
            const __m128 en = _mm_andnot_ps(_mm_cmpeq_ps(x, minus1), _mm_cmpord_ps(x, x));
            // The last stopped lane at or before each lane, -1 for none: a
            // prefix maximum in two shifts.
            const __m128i low1 = _mm_set_epi32(0, 0, 0, static_cast<int>(0xBF800000u));
            const __m128i low2 =
                _mm_set_epi32(0, 0, static_cast<int>(0xBF800000u), static_cast<int>(0xBF800000u));
            __m128 z = _mm_or_ps(_mm_and_ps(en, minus1), _mm_andnot_ps(en, lanes));
            z = _mm_max_ps(z, as_float(_mm_or_si128(_mm_slli_si128(as_int(z), 4), low1)));
            z = _mm_max_ps(z, as_float(_mm_or_si128(_mm_slli_si128(as_int(z), 8), low2)));
            // Lanes before any stopped one go on from the count before.
            const __m128 chain = _mm_cmplt_ps(z, _mm_setzero_ps());
            if (_mm_movemask_ps(_mm_and_ps(chain, _mm_cmple_ps(bv, t))) != 0)
                break;
            const __m128 wrap = _mm_and_ps(chain, _mm_cmple_ps(pv, t));
            const __m128 sub = _mm_and_ps(_mm_sub_ps(t, pv), magmask);
            const __m128 cont = _mm_or_ps(_mm_and_ps(wrap, sub), _mm_andnot_ps(wrap, t));
            // Lanes from a stopped one on count from it: 0 there (+0 in any
            // rounding mode), then 1, 2, 3.
            const __m128 restart = _mm_and_ps(_mm_sub_ps(lanes, z), magmask);
            next = _mm_or_ps(_mm_and_ps(chain, cont), _mm_andnot_ps(chain, restart));
            tm = as_float(
                _mm_or_si128(_mm_slli_si128(as_int(next), 4), _mm_srli_si128(as_int(e), 12)));
            // The count two samples before: a hold is proven where the
            // count before rose.
            const __m128 tmm = as_float(
                _mm_or_si128(_mm_slli_si128(as_int(next), 8), _mm_srli_si128(as_int(e), 8)));
            unproven = as_int(_mm_cmple_ps(tm, tmm));
            // The sign is that of a running sample only (w = held * 0 is
            // never below 0 for a finite frequency).
            sign = _mm_and_ps(en, signv);
        }
        // Unproven holds need the held frequency at the input.
        const __m128i same =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(fp)), key);
        const int bad = _mm_movemask_ps(as_float(_mm_andnot_si128(same, unproven)));
        const __m128 ph4 = phases(tm, cv, invv, hfv, one);
        // Each output takes the sign term of the sample before it.
        const __m128 lift = as_float(
            _mm_or_si128(_mm_slli_si128(as_int(sign), 4), _mm_srli_si128(as_int(sgv), 12)));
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
        sign_kept = (_mm_movemask_ps(_mm_cmpeq_ps(sign, signv)) & 8) != 0;
        t = _mm_add_ps(_mm_shuffle_ps(next, next, _MM_SHUFFLE(3, 3, 3, 3)), steps);
        // The next group's first hold is proven only after a rising count.
        carry = (_mm_movemask_ps(_mm_cmplt_ps(tm, next)) & 8) == 0;
        done += 4;
    }
    if (done == 0)
        return 0;
    settle(st, k, e, php, sgv, 4);
    return done;
}

// Frequencies that make w = held * enable zero either way (0, or a
// subnormal where the modes flush it), once the count is +0: the phase
// stays a signed zero, so the hold test fails every sample and each
// sample takes in its frequency f; while f * 1 is 0 too, as the
// per-sample arithmetic computes it, (0 + 1) * 0 modulo an infinite
// period is +0 again, the phase is 0 with the sign of f (with or without
// enable), and the output is the phase before plus 0. Returns the
// samples done.
int still(Scalar &st, Constants &k, const float *freq, float *out, int avail) {
    // (The sign term of such samples is 0, and so must be the one before.)
    if (bits(st.el) != 0 || (bits(st.ph) & 0x7FFFFFFFu) != 0 || bits(st.pm) != 0 ||
        bits(st.sg) != 0)
        return 0;
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 signbit = as_float(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    __m128 before = _mm_set1_ps(st.ph); // lane 3: the phase before
    __m128 taken = _mm_set1_ps(k.hf);   // lane 3: the frequency taken in last
    int done = 0;
    for (; done + 4 <= avail; done += 4) {
        const __m128 f = _mm_loadu_ps(freq + done);
        const int stopped = _mm_movemask_ps(_mm_cmpeq_ps(_mm_mul_ps(f, one), zero));
        const __m128 ph = _mm_and_ps(f, signbit);
        const __m128 php = as_float(
            _mm_or_si128(_mm_slli_si128(as_int(ph), 4), _mm_srli_si128(as_int(before), 12)));
        if (stopped != 15)
            break;
        _mm_storeu_ps(out + done, _mm_add_ps(php, zero));
        before = ph;
        taken = f;
    }
    alignas(16) float lane[4];
    _mm_store_ps(lane, before);
    float ph = lane[3];
    _mm_store_ps(lane, taken);
    float last = lane[3];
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

} // namespace

int tirovane::getNumInputs() { return 2; }

int tirovane::getNumOutputs() { return 1; }

int tirovane::getInputRate(int channel) { return (channel == 0 || channel == 1) ? 1 : -1; }

int tirovane::getOutputRate(int channel) { return channel == 0 ? 1 : -1; }

void tirovane::buildUserInterface(UI *ui) {
    ui->openVerticalBox("tirovane");
    ui->closeBox();
}

void tirovane::init(int sample_rate) { instanceInit(sample_rate); }

void tirovane::instanceInit(int sample_rate) {
    given_rate = sample_rate;
    // No upper limit: an oversampled subpatch runs at several times 192 kHz.
    clamped_rate = sample_rate <= 1 ? 1 : sample_rate;
    inv_rate = 1.0f / static_cast<float>(clamped_rate);
    for (int i = 0; i < 2; i++) {
        phase_mag[i] = 0;
        held_freq[i] = 0;
        elapsed[i] = 0;
        phase[i] = 0;
        sign[i] = 0;
    }
}

// Per sample n, with f and x the inputs and [1] the sample before:
//   phase_mag = |phase[1]|; hold = phase_mag > phase_mag[1];
//   held_freq = hold ? held_freq[1] : f; enable = (x a number, not -1);
//   w = held_freq * enable; period = rate / w; run = (w a number, not 0);
//   elapsed = fmodf((e + 1) * run, period), e = elapsed[1], or -1 where
//   that is NaN; phase = the product of the build; sign = (w < 0, or in
//   the Windows build also w NaN); out = fmodf(phase[1] + sign[1], 1).
// This computes the same bits faster: constants per held frequency, fmodf
// only where its shortcuts do not apply, runs of four samples at a time
// where the count provably just rises (run), and the stopped state that
// repeats itself (still).
void tirovane::compute(int count, float **inputs, float **outputs) {
    // An empty block may come with no buffers at all: touch nothing.
    if (count <= 0)
        return;
    const float *freq = inputs[0];
    const float *reset = inputs[1];
    float *out = outputs[0];
    Constants k;
    k.rate = static_cast<float>(clamped_rate);
    k.inv = inv_rate;
    k.refill(held_freq[1]);
    Scalar st{phase_mag[1], elapsed[1], phase[1], sign[1]};
    int n = 0;
    for (;;) {
        // (Below 3 samples the scalar steps cost less than starting a run.)
        if (k.vec_ok && count - n >= 3) {
            n += k.nocheck ? run<true>(st, k, freq + n, reset + n, out + n, count - n)
                           : run<false>(st, k, freq + n, reset + n, out + n, count - n);
            if (n == count)
                break;
        } else if (k.frozen && count - n >= 3) {
            n += still(st, k, freq + n, out + n, count - n);
            if (n == count)
                break;
        }
        // Both inputs are read before the output, which may share a buffer.
        const float f = freq[n], x = reset[n];
        out[n] = st.step(k, f, x);
        if (++n == count)
            break;
    }
    phase_mag[0] = phase_mag[1] = st.pm;
    held_freq[0] = held_freq[1] = k.hf;
    elapsed[0] = elapsed[1] = st.el;
    phase[0] = phase[1] = st.ph;
    sign[0] = sign[1] = st.sg;
}
