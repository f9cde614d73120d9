#include "pd/vanto.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "pd/fpmode.h"
#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/floatbits.h"
#include "util/mem.h"

static t_class *vanto_class;

// Selectors of the control descriptions, in the order of ui_elem_type_t.
static t_symbol *s_button, *s_checkbox, *s_vslider, *s_hslider, *s_nentry, *s_vbargraph,
    *s_hbargraph;

int vanto_toint(t_float v) {
    if (v >= -2147483648.0f && v < 2147483648.0f)
        return static_cast<int>(v);
    return INT_MIN;
}

static void vanto_release(t_vanto *x) {
    delete x->label;
    delete x->processor;
    delete x->controls;
    if (x->in_vecs)
        mem::release(x->in_vecs);
    if (x->out_vecs)
        mem::release(x->out_vecs);
    if (x->scratch) {
        for (int i = 0; i < x->num_outputs; i++)
            if (x->scratch[i])
                mem::release(x->scratch[i]);
        mem::release(x->scratch);
    }
}

void vanto_free(t_vanto *x) { vanto_release(x); }

// A failed creation leaves an inert object that Pd can still delete.
static t_vanto *vanto_fail(t_vanto *x) {
    vanto_release(x);
    x->processor = nullptr;
    x->controls = nullptr;
    x->label = nullptr;
    x->in_vecs = nullptr;
    x->out_vecs = nullptr;
    x->scratch = nullptr;
    return x;
}

static float **vanto_vectors(int n) {
    return static_cast<float **>(mem::alloc(static_cast<std::size_t>(n) * sizeof(float *)));
}

t_vanto *vanto_new(t_symbol *, int argc, t_atom *argv) {
    t_vanto *x = reinterpret_cast<t_vanto *>(pd_new(vanto_class));
    if (!x)
        return nullptr;
    x->active = 1;

    bool have_rate = false;
    int rate = 0;
    t_symbol *name = nullptr;
    for (int i = 0; i < argc; i++) {
        switch (argv[i].a_type) {
        case A_FLOAT:
        case A_DEFFLOAT:
            rate = vanto_toint(argv[i].a_w.w_float);
            have_rate = true;
            break;
        case A_SYMBOL:
        case A_DEFSYM:
            name = argv[i].a_w.w_symbol;
            break;
        default:
            break;
        }
    }
    x->sample_rate = have_rate ? rate : -1;
    int init_rate = 44100;
    x->fade_blocks = 68;
    if (have_rate && rate >= 1) {
        init_rate = rate;
        x->fade_blocks = static_cast<int>(static_cast<float>(rate) * 0.0015625f);
    }
    x->fade_left = 0;
    x->fade_step.blocks = 0;
    x->in_vecs = nullptr;
    x->out_vecs = nullptr;
    x->scratch = nullptr;
    x->num_inputs = 0;
    x->num_outputs = 0;
    x->ctl_outlet = nullptr;
    x->dsp_seen = false;

    x->label = mem::make<std::string>(vanto_name);
    x->processor = vanto_create();
    x->controls = mem::make<PdUI>(name ? name->s_name : nullptr);
    if (!x->processor || !x->controls || !x->label)
        return vanto_fail(x);
    if (name) {
        try {
            // Growing the label beyond its room takes a heap block, which
            // the allocation functions may refuse like any other.
            const std::size_t size = x->label->size() + 1 + std::strlen(name->s_name);
            if (size > x->label->capacity() && mem::refuse())
                throw std::bad_alloc();
            *x->label += ' ';
            *x->label += name->s_name;
        } catch (const std::bad_alloc &) {
            return vanto_fail(x);
        }
    }

    x->num_inputs = x->processor->getNumInputs();
    x->num_outputs = x->processor->getNumOutputs();
    if (x->num_inputs > 0)
        x->in_vecs = vanto_vectors(x->num_inputs);
    if (x->num_outputs > 0) {
        x->out_vecs = vanto_vectors(x->num_outputs);
        x->scratch = vanto_vectors(x->num_outputs);
        if (x->scratch)
            for (int i = 0; i < x->num_outputs; i++)
                x->scratch[i] = nullptr;
    }
    if ((x->num_inputs > 0 && !x->in_vecs) ||
        (x->num_outputs > 0 && (!x->out_vecs || !x->scratch)))
        return vanto_fail(x);

    x->processor->init(init_rate);
    try {
        x->processor->buildUserInterface(x->controls);
    } catch (const std::bad_alloc &) {
        // The registry could not grow its path for a box: no exception
        // may leave through Pd.
        return vanto_fail(x);
    }

    for (int i = 0; i < x->num_inputs; i++)
        inlet_new(&x->obj, &x->obj.ob_pd, &s_signal, &s_signal);
    x->ctl_outlet = outlet_new(&x->obj, nullptr);
    for (int i = 0; i < x->num_outputs; i++)
        outlet_new(&x->obj, &s_signal);
    return x;
}

// Initialises the processor for the host's rate, keeping the values the
// controls held before.
static void vanto_reinit(t_vanto *x, int rate) {
    PdUI *ui = x->controls;
    float *saved = nullptr;
    if (ui->count > 0) {
        saved = static_cast<float *>(mem::alloc(static_cast<std::size_t>(ui->count) * sizeof(float)));
        if (saved)
            for (int i = 0; i < ui->count; i++)
                if (ui->elements[i].value_ptr)
                    saved[i] = *ui->elements[i].value_ptr;
    }
    x->sample_rate = rate;
    x->processor->init(rate);
    if (saved) {
        for (int i = 0; i < ui->count; i++)
            if (ui->elements[i].value_ptr)
                *ui->elements[i].value_ptr = saved[i];
        mem::release(saved);
    }
}

// A rate argument far from Pd's is almost surely a frequency typed where
// the rate goes: said once, at the first chain.
static void vanto_checkrate(t_vanto *x, t_float host_rate) {
    const double mine = x->sample_rate, host = host_rate;
    if (host > 0 && (mine > 2 * host || 2 * mine < host))
        pd_error(x,
                 "[vanto] %s: computes for %d Hz but Pd runs at %g Hz; a number argument is a "
                 "sample rate, not a frequency",
                 x->label->c_str(), x->sample_rate, host);
}

void vanto_dsp(t_vanto *x, t_signal **sp) {
    if (!x->processor)
        return;
    const int n = sp[0]->s_n;
    if (x->sample_rate <= 0)
        vanto_reinit(x, vanto_toint(sp[0]->s_sr));
    else if (!x->dsp_seen)
        vanto_checkrate(x, sp[0]->s_sr);
    x->dsp_seen = true;
    if (n > 0)
        x->fade_blocks =
            vanto_toint(static_cast<float>(x->sample_rate) * 0.1f / static_cast<float>(n));
    dsp_add(vanto_perform, 2, reinterpret_cast<t_int>(x), static_cast<t_int>(n));
    for (int i = 0; i < x->num_inputs; i++)
        x->in_vecs[i] = sp[i + 1]->s_vec;
    for (int i = 0; i < x->num_outputs; i++)
        x->out_vecs[i] = sp[x->num_inputs + 1 + i]->s_vec;

    if (!x->scratch)
        return;
    for (int i = 0; i < x->num_outputs; i++) {
        if (x->scratch[i])
            mem::release(x->scratch[i]);
        x->scratch[i] = nullptr;
    }
    // At least one sample, so that an empty block is no allocation failure.
    const std::size_t bytes = static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(float);
    for (int i = 0; i < x->num_outputs; i++) {
        x->scratch[i] = static_cast<float *>(mem::alloc(bytes));
        if (!x->scratch[i]) {
            // Silent from now on: the block routine sees no scratch array.
            for (int k = 0; k < i; k++)
                mem::release(x->scratch[k]);
            mem::release(x->scratch);
            x->scratch = nullptr;
            return;
        }
    }
}

// Whether two vectors of n samples share memory.
static bool vanto_overlap(const float *a, const float *b, int n) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a), pb = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
    return pa < pb + bytes && pb < pa + bytes;
}

// Whether no output vector shares memory with an input or another output:
// then the processor can write the outlets itself, and what it writes
// cannot change what it reads, just as with the scratch buffers.
static bool vanto_apart(const t_vanto *x, int n) {
    for (int i = 0; i < x->num_outputs; i++) {
        for (int k = 0; k < x->num_inputs; k++)
            if (vanto_overlap(x->out_vecs[i], x->in_vecs[k], n))
                return false;
        for (int k = 0; k < i; k++)
            if (vanto_overlap(x->out_vecs[i], x->out_vecs[k], n))
                return false;
    }
    return true;
}

static void vanto_steady(t_vanto *x, int n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
    if (x->active) {
        // Straight into the outlets where nothing overlaps: no copy.
        if (vanto_apart(x, n)) {
            x->processor->compute(n, x->in_vecs, x->out_vecs);
            return;
        }
        x->processor->compute(n, x->in_vecs, x->scratch);
        for (int i = 0; i < x->num_outputs; i++)
            std::memcpy(x->out_vecs[i], x->scratch[i], bytes);
    } else if (x->num_inputs == x->num_outputs) {
        // Through the scratch buffers, all inputs first: an output vector
        // may be another channel's input.
        for (int i = 0; i < x->num_inputs; i++)
            std::memcpy(x->scratch[i], x->in_vecs[i], bytes);
        for (int i = 0; i < x->num_outputs; i++)
            std::memcpy(x->out_vecs[i], x->scratch[i], bytes);
    } else {
        for (int i = 0; i < x->num_outputs; i++)
            std::memset(x->out_vecs[i], 0, bytes);
    }
}

// Whether each output vector is either the same vector as an input or
// another output or apart from all of them (as Pd's signal vectors are):
// then mixing channel after channel reads and writes what the sample-by-
// sample loop would, since a sample's inputs and outputs are then at that
// sample's index only.
static bool vanto_whole(const t_vanto *x, int n) {
    for (int i = 0; i < x->num_outputs; i++) {
        for (int k = 0; k < x->num_inputs; k++)
            if (x->out_vecs[i] != x->in_vecs[k] && vanto_overlap(x->out_vecs[i], x->in_vecs[k], n))
                return false;
        for (int k = 0; k < i; k++)
            if (x->out_vecs[i] != x->out_vecs[k] &&
                vanto_overlap(x->out_vecs[i], x->out_vecs[k], n))
                return false;
    }
    return true;
}

// Samples [j, end) of one channel with the weights fv, fv - 4 step, ...:
// per sample g = 1 - f, then the products and the sum of the fade loop.
// Returns the weights of the four samples from end. Four weight vectors
// run 16 steps apart each, so that no chain of one subtraction per four
// samples sets the pace; all stay exact, each being a weight of the
// stretch minus 4, 8 or 16 steps (floats, as the step is one).
template <bool active, bool equal>
static __m128 vanto_mix(float *out, const float *wet, const float *in, int j, int end, __m128 fv,
                        __m128 step4) {
    const __m128 one = _mm_set1_ps(1.0f);
    auto four = [&](int k, __m128 f) {
        const __m128 gv = _mm_sub_ps(one, f);
        const __m128 wv = _mm_loadu_ps(wet + k);
        __m128 v;
        if (active)
            v = equal ? _mm_add_ps(_mm_mul_ps(wv, gv), _mm_mul_ps(_mm_loadu_ps(in + k), f))
                      : _mm_mul_ps(wv, gv);
        else
            v = equal ? _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in + k), gv), _mm_mul_ps(wv, f))
                      : _mm_mul_ps(wv, f);
        _mm_storeu_ps(out + k, v);
    };
    const __m128 step8 = _mm_add_ps(step4, step4), step16 = _mm_add_ps(step8, step8);
    __m128 f0 = fv, f1 = _mm_sub_ps(fv, step4), f2 = _mm_sub_ps(fv, step8);
    __m128 f3 = _mm_sub_ps(f1, step8);
    for (; j + 16 <= end; j += 16) {
        four(j, f0);
        four(j + 4, f1);
        four(j + 8, f2);
        four(j + 12, f3);
        f0 = _mm_sub_ps(f0, step16);
        f1 = _mm_sub_ps(f1, step16);
        f2 = _mm_sub_ps(f2, step16);
        f3 = _mm_sub_ps(f3, step16);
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
// at or above 2^e, found here in whole units of u.
static int vanto_run(float f, float s, int want, float *step) {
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
    *step = f - next;                                // exact: within a factor of 2
    if (per == 0 || static_cast<std::uint64_t>(want - 1) * per <= mf - c)
        return want;
    return static_cast<int>((mf - c) / per + 1);
}

// Tells one rounding mode from the others: 1 + 3/4 ulp rounds up to
// nearest and upward, -1 - 3/4 ulp away from 0 to nearest and downward.
static unsigned int vanto_rounding() {
    __m128 a = _mm_set_ps(0.0f, 0.0f, -1.0f, 1.0f),
           b = _mm_set_ps(0.0f, 0.0f, -0x1.8p-24f, 0x1.8p-24f);
    asm("" : "+x"(a), "+x"(b)); // at run time, under the current mode
    const __m128i r = _mm_castps_si128(_mm_add_ps(a, b));
    return static_cast<unsigned int>(_mm_cvtsi128_si32(r) & 1) |
           static_cast<unsigned int>(_mm_cvtsi128_si32(_mm_srli_si128(r, 4)) & 1) << 1;
}

// f is the share of the state being left, g = 1 - f that of the state
// being entered; with unequal counts the switched-off state is silence.
// Per sample: g = 1 - f, out = wet * g + in * f (or the mirror), f -= s.
static void vanto_fade(t_vanto *x, int n, int left) {
    const unsigned int rounding = vanto_rounding();
    if (x->fade_step.blocks != x->fade_blocks || x->fade_step.n != n ||
        x->fade_step.rounding != rounding) {
        x->fade_step.d = 1.0f / static_cast<float>(x->fade_blocks);
        x->fade_step.s = x->fade_step.d / static_cast<float>(n);
        x->fade_step.blocks = x->fade_blocks;
        x->fade_step.n = n;
        x->fade_step.rounding = rounding;
    }
    const float d = x->fade_step.d;
    float f = static_cast<float>(left) * d;
    const float s = x->fade_step.s;
    x->fade_left = left - 1;
    x->processor->compute(n, x->in_vecs, x->scratch);
    float **in = x->in_vecs, **out = x->out_vecs, **wet = x->scratch;
    const bool equal = x->num_inputs == x->num_outputs;
    const int channels = equal ? x->num_inputs : x->num_outputs;
    const bool active = x->active != 0;
    // One sample, each channel in order.
    auto one_sample = [&](int j, float fj) __attribute__((always_inline)) {
        const float g = 1.0f - fj;
        for (int i = 0; i < channels; i++) {
            if (active)
                out[i][j] = equal ? wet[i][j] * g + in[i][j] * fj : wet[i][j] * g;
            else
                out[i][j] = equal ? in[i][j] * g + wet[i][j] * fj : wet[i][j] * fj;
        }
    };
    if (!vanto_whole(x, n)) {
        for (int j = 0; j < n; j++) {
            one_sample(j, f);
            f = f - s;
        }
        return;
    }
    // The weights are a chain of roundings, but stretches of them are an
    // exact progression (vanto_run): there four weights at a time cost one
    // exact subtraction, so all blocks of a fade but those that cross a
    // power of 2 are one such stretch. Elsewhere, one sample at a time.
    int j = 0;
    while (j < n) {
        float step = 0.0f;
        const int run = vanto_run(f, s, n - j, &step);
        if (run < 8) {
            one_sample(j++, f);
            f = f - s;
            continue;
        }
        const int last = j + run; // samples j .. last - 1, and the weight at last
        // Up to a multiple of 4 one at a time: the processed signal was
        // just stored in aligned fours, and a load across two of those
        // stores waits for them to reach the cache.
        float w = f;
        for (; (j & 3) != 0; j++) {
            one_sample(j, w);
            w = w - step;
        }
        // Channel after channel: with vectors the same or apart, the same
        // reads and writes as sample after sample.
        const __m128 fv = _mm_set_ps(w - step - step - step, w - step - step, w - step, w);
        const __m128 step4 = _mm_set1_ps(4.0f * step);
        const int end = j + ((last - j) & ~3);
        __m128 next = fv;
        for (int i = 0; i < channels; i++) {
            const float *dry = equal ? in[i] : nullptr;
            if (active && equal)
                next = vanto_mix<true, true>(out[i], wet[i], dry, j, end, fv, step4);
            else if (active)
                next = vanto_mix<true, false>(out[i], wet[i], dry, j, end, fv, step4);
            else if (equal)
                next = vanto_mix<false, true>(out[i], wet[i], dry, j, end, fv, step4);
            else
                next = vanto_mix<false, false>(out[i], wet[i], dry, j, end, fv, step4);
        }
        f = _mm_cvtss_f32(next); // the weight of sample end
        j = end;
    }
}

// The kinds of block, each out of the block routine (a bypassed block
// then saves no registers for the others) and called last, so that the
// call is a jump. Each returns w + 3.
static __attribute__((noinline)) t_int *vanto_running(t_vanto *x, int n, t_int *w) {
    vanto_steady(x, n);
    return w + 3;
}

static __attribute__((noinline)) t_int *vanto_fading(t_vanto *x, int n, int left, t_int *w) {
    if (x->fade_blocks <= 0) {
        // A chain with blocks longer than a fade switches at once.
        x->fade_left = 0;
        vanto_steady(x, n);
    } else {
        // A rebuilt chain can shorten the fade below what is left of it:
        // resume at full weight rather than beyond it.
        vanto_fade(x, n, left < x->fade_blocks ? left : x->fade_blocks);
    }
    return w + 3;
}

t_int *vanto_perform(t_int *w) {
    t_vanto *x = reinterpret_cast<t_vanto *>(w[1]);
    const int n = static_cast<int>(w[2]);
    if (!x->processor)
        return w + 3;
    if (__builtin_expect(!x->scratch, 0)) {
        // No buffers to compute into: silence, not the stale samples Pd's
        // reused signal vectors still hold.
        for (int i = 0; i < x->num_outputs; i++)
            std::memset(x->out_vecs[i], 0, static_cast<std::size_t>(n) * sizeof(float));
        return w + 3;
    }
    fpmode_block();
    const int left = x->fade_left;
    if (left > 0)
        return vanto_fading(x, n, left, w);
    if (x->active || x->num_inputs == x->num_outputs)
        return vanto_running(x, n, w);
    // Switched off, unequal counts: silence.
    for (int i = 0; i < x->num_outputs; i++)
        std::memset(x->out_vecs[i], 0, static_cast<std::size_t>(n) * sizeof(float));
    return w + 3;
}

static bool vanto_isfloat(const t_atom *a) {
    return a->a_type == A_FLOAT || a->a_type == A_DEFFLOAT;
}

// Whether the selector names the control at path: all of it with a
// leading "/", else its last levels, up to the path without its "/".
static bool vanto_names(const char *sel, std::size_t ls, const char *path) {
    const std::size_t lp = std::strlen(path);
    if (ls == 0 || lp == 0)
        return true;
    if (sel[0] == '/')
        return lp == ls && std::memcmp(path, sel, ls) == 0;
    if (lp > ls && path[lp - ls - 1] == '/')
        return std::memcmp(path + lp - ls, sel, ls) == 0;
    return lp - 1 == ls && std::memcmp(path + 1, sel, ls) == 0;
}

static void vanto_list(t_vanto *x) {
    t_symbol *kinds[] = {s_button, s_checkbox,  s_vslider,  s_hslider,
                         s_nentry, s_vbargraph, s_hbargraph};
    const PdUI *ui = x->controls;
    for (int i = 0; i < ui->count; i++) {
        const ui_elem_entry_t &e = ui->elements[i];
        const int type = static_cast<int>(e.type);
        if (!e.label || !e.value_ptr || type < 0 || type > 6)
            continue;
        t_atom args[6];
        SETSYMBOL(&args[0], gensym(e.label));
        SETFLOAT(&args[1], *e.value_ptr);
        SETFLOAT(&args[2], e.init);
        SETFLOAT(&args[3], e.min);
        SETFLOAT(&args[4], e.max);
        SETFLOAT(&args[5], e.step);
        outlet_anything(x->ctl_outlet, kinds[type], 6, args);
    }
}

void vanto_any(t_vanto *x, t_symbol *s, int argc, t_atom *argv) {
    if (!x->processor)
        return;
    if (s == &s_bang) {
        vanto_list(x);
        return;
    }
    const char *sel = s->s_name;
    const std::size_t ls = std::strlen(sel);
    int matched = 0;
    const PdUI *ui = x->controls;
    for (int i = 0; i < ui->count; i++) {
        const ui_elem_entry_t &e = ui->elements[i];
        if (!e.label || !vanto_names(sel, ls, e.label))
            continue;
        if (argc == 0) {
            if (e.value_ptr) {
                t_atom value;
                SETFLOAT(&value, *e.value_ptr);
                outlet_anything(x->ctl_outlet, gensym(e.label), 1, &value);
            }
            matched++;
        } else if (argc == 1 && vanto_isfloat(&argv[0]) && e.value_ptr) {
            *e.value_ptr = atom_getfloat(&argv[0]);
            matched++;
        } else {
            // Label and selector are arguments, never the format itself.
            pd_error(x, "[vanto] %s: bad control argument: %s", x->label->c_str(), sel);
        }
    }
    if (matched > 0 || std::strcmp(sel, "active") != 0)
        return;
    if (argc == 0) {
        t_atom value;
        SETFLOAT(&value, static_cast<t_float>(x->active));
        outlet_anything(x->ctl_outlet, gensym("active"), 1, &value);
    } else if (argc == 1 && vanto_isfloat(&argv[0])) {
        x->active = vanto_toint(atom_getfloat(&argv[0]));
        x->fade_left = x->fade_blocks;
    }
}

void vanto_setup() {
    vanto_class = class_new(gensym(vanto_name), reinterpret_cast<t_newmethod>(vanto_new),
                            reinterpret_cast<t_method>(vanto_free), sizeof(t_vanto), CLASS_DEFAULT,
                            A_GIMME, A_NULL);
    // A_CANT: only Pd's chain set-up, which passes the signals, reaches it.
    class_addmethod(vanto_class, reinterpret_cast<t_method>(vanto_dsp), gensym("dsp"), A_CANT,
                    A_NULL);
    class_addanything(vanto_class, vanto_any);
    // Makes the leftmost inlet a signal inlet without a scalar behind it.
    class_addmethod(vanto_class, nullfn, &s_signal, A_NULL);

    s_button = gensym("button");
    s_checkbox = gensym("checkbox");
    s_vslider = gensym("vslider");
    s_hslider = gensym("hslider");
    s_nentry = gensym("nentry");
    s_vbargraph = gensym("vbargraph");
    s_hbargraph = gensym("hbargrap");

    dsp *probe = vanto_create();
    post("[vanto] %s: %d inputs, %d outputs", vanto_name, probe ? probe->getNumInputs() : 0,
         probe ? probe->getNumOutputs() : 0);
    delete probe;
}
