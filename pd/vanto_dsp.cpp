// The block routine: the chain set-up (rate, fade length, vectors and
// how they lie, scratch buffers) and the kinds of block (compute, pass,
// silence, fade).
#include <cstdint>
#include <cstring>

#include "pd/fade.h"
#include "pd/fpmode.h"
#include "pd/vanto.h"
#include "pd/vanto_chans.h"
#include "pd/vanto_const.h"
#include "pd/vanto_sig.h"
#include "pd/vanto_wide.h"
#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/mem.h"

// Initialises the processor for the host's rate, keeping the values the
// controls held before.
static void vanto_reinit(t_vanto *x, int rate) {
    PdUI *ui = x->controls;
    float *saved = nullptr;
    if (ui->count > 0) {
        saved =
            static_cast<float *>(mem::alloc(static_cast<std::size_t>(ui->count) * sizeof(float)));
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
// the rate goes: said once, at the first chain, with where the frequency
// goes. One sentence a line: Pd's console wraps long lines inside words.
static void vanto_checkrate(t_vanto *x, t_float host_rate) {
    const double mine = x->sample_rate, host = host_rate;
    if (host > 0 && (mine > 2 * host || 2 * mine < host))
        pd_error(x,
                 "[vanto] %s: set to a sample rate of %d Hz, but Pd runs at %g Hz.\n"
                 "A number argument is a sample rate, not a frequency.\n%s",
                 x->label->c_str(), x->sample_rate, host, vanto_hint);
}

// The float samples that the processor reads of input i: Pd's own
// vector, or in Pd64 its stage; the layer's vector of an input that Pd
// hands as a number.
static float *vanto_input_floats(const t_vanto *x, int i) {
    const vanto_input &in = x->inputs[i];
    if (in.scalar)
        return vanto_const_vec(x->consts, in.scalar);
#if PD_FLOATSIZE == 64
    return x->wide[i].stage;
#else
    return in.vec;
#endif
}

// No buffers from now on: the block routine outputs silence.
static void vanto_silence(t_vanto *x) {
    vanto_const_free(x->consts);
#if PD_FLOATSIZE == 64
    vanto_wide_free(x);
#endif
    if (!x->scratch)
        return;
    for (int i = 0; i < x->num_outputs * x->chans_room; i++)
        if (x->scratch[i])
            mem::release(x->scratch[i]);
    mem::release(x->scratch);
    x->scratch = nullptr;
}

// As many channels as the widest input: 1 where Pd has no multichannel
// signals, or where the channels cannot be made (then silent).
static int vanto_channels(t_vanto *x) {
    int nchans = 1;
    for (int i = 0; i < x->num_inputs; i++)
        nchans = x->inputs[i].nchans > nchans ? x->inputs[i].nchans : nchans;
    if (nchans == x->nchans || vanto_chans_fit(x, nchans))
        return nchans;
    vanto_silence(x);
    vanto_chans_fit(x, 1);
    return 1;
}

// Makes the chain's outputs, of nchans channels, and records Pd's vectors
// of them, which even a silent object clears. Nothing here can fail.
static void vanto_outputs(t_vanto *x, t_signal **sp, int n, int nchans) {
    const int ni = x->num_inputs, no = x->num_outputs;
    for (int i = 0; i < no; i++) {
        t_signal **out = &sp[ni + 1 + i];
        vanto_sig_setout(out, nchans);
#if PD_FLOATSIZE == 64
        vanto_wide_record(x, ni + i, (*out)->s_vec, nchans * n);
#else
        for (int c = 0; c < nchans; c++)
            x->out_vecs[c * no + i] = (*out)->s_vec + static_cast<std::ptrdiff_t>(c) * n;
#endif
    }
}

// The vectors that the processor reads, channel after channel: input i
// of channel c is channel c of its signal, or of a signal with fewer
// channels channel c modulo its count, as Pd's arithmetic reuses a
// narrower input. In Pd64 the outputs too are float stages. False when
// the vectors of the numbers or Pd64's stages cannot be had.
static bool vanto_vectors(t_vanto *x, int n, int nchans) {
    const int ni = x->num_inputs;
    if (!vanto_const_build(x->consts, x->inputs, ni, n))
        return false;
#if PD_FLOATSIZE == 64
    // (An input handed as a number has no stage: its vector is the
    // layer's own.)
    for (int i = 0; i < ni; i++) {
        const vanto_input &in = x->inputs[i];
        vanto_wide_record(x, i, in.vec, in.scalar ? 0 : in.nchans * n);
    }
    // A silent object only clears Pd's outputs: no stages.
    if (!x->scratch || !vanto_wide_stage(x))
        return false;
    const int no = x->num_outputs;
    for (int i = 0; i < no; i++)
        for (int c = 0; c < nchans; c++)
            x->out_vecs[c * no + i] = x->wide[ni + i].stage + static_cast<std::ptrdiff_t>(c) * n;
#endif
    for (int i = 0; i < ni; i++) {
        const int count = x->inputs[i].nchans;
        float *v = vanto_input_floats(x, i);
        for (int c = 0; c < nchans; c++)
            x->in_vecs[c * ni + i] = v + static_cast<std::ptrdiff_t>(c % count) * n;
    }
    return true;
}

// Whether two vectors of n samples share memory.
static bool vanto_overlap(const float *a, const float *b, int n) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a), pb = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
    return pa < pb + bytes && pb < pa + bytes;
}

// How the output vectors of the chain's chans channels lie (vanto_vecs).
// In place needs each shared output to be an input of its own channel
// only: a narrower input's vector is read by every channel, and another
// channel's processor would read what this one wrote.
static vanto_vecs vanto_layout(const t_vanto *x, int n, int chans) {
    const int ni = x->num_inputs, no = x->num_outputs;
    bool apart = true, own = true;
    for (int i = 0; i < no * chans; i++) {
        const float *out = x->out_vecs[i];
        for (int k = 0; k < ni * chans; k++) {
            if (!vanto_overlap(out, x->in_vecs[k], n))
                continue;
            if (out != x->in_vecs[k])
                return vanto_vecs::tangled;
            apart = false;
            own = own && k / ni == i / no;
        }
        for (int k = 0; k < i; k++) {
            if (!vanto_overlap(out, x->out_vecs[k], n))
                continue;
            if (out != x->out_vecs[k])
                return vanto_vecs::tangled;
            apart = false;
            own = false;
        }
    }
    if (apart)
        return vanto_vecs::apart;
    return own && x->in_place ? vanto_vecs::in_place : vanto_vecs::shared;
}

// The scratch buffers of the chain, one per output and channel; none (a
// silent object from then on) when one cannot be had.
static void vanto_scratch(t_vanto *x, int n, int nchans) {
    if (!x->scratch)
        return;
    for (int i = 0; i < x->num_outputs * x->chans_room; i++) {
        if (x->scratch[i])
            mem::release(x->scratch[i]);
        x->scratch[i] = nullptr;
    }
    // At least one sample, so that an empty block is no allocation failure.
    const std::size_t bytes = static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(float);
    for (int i = 0; i < x->num_outputs * nchans; i++) {
        x->scratch[i] = static_cast<float *>(mem::alloc(bytes));
        if (!x->scratch[i]) {
            vanto_silence(x);
            return;
        }
    }
}

// The block routines (below): of an object without buffers, and the
// one for a chain of so many channels, with inputs handed as numbers or
// without.
static t_int *vanto_perform_silent(t_int *w);
static t_perfroutine vanto_routine(bool multi, bool held);

void vanto_dsp(t_vanto *x, t_signal **sp) {
    if (!x->processor)
        return;
    const int n = vanto_sig_length(sp, 1 + x->num_inputs);
    if (x->sample_rate <= 0)
        vanto_reinit(x, vanto_toint(static_cast<float>(sp[0]->s_sr)));
    else if (!x->dsp_seen)
        vanto_checkrate(x, sp[0]->s_sr);
    x->dsp_seen = true;
    if (n > 0) {
        const int blocks =
            vanto_toint(static_cast<float>(x->sample_rate) * 0.1f / static_cast<float>(n));
        // Another block size in mid-fade: the fade goes on from where it was.
        if (x->fade_left > 0 && blocks != x->fade_blocks)
            x->fade_left = fade_carry(x->fade_left, x->fade_blocks, blocks);
        x->fade_blocks = blocks;
    }
    // Every input is read before the outputs are made: Pd may hand an
    // output the signal of an input that no one else reads.
    for (int i = 0; i < x->num_inputs; i++)
        x->inputs[i] = vanto_sig_input(sp[i + 1]);
    const int nchans = vanto_channels(x);
    vanto_outputs(x, sp, n, nchans);
    if (vanto_vectors(x, n, nchans)) {
        x->vecs = vanto_layout(x, n, nchans);
        vanto_scratch(x, n, nchans);
    } else {
        vanto_silence(x);
    }
    // Decided here, not per block: an object without buffers stays silent.
    t_perfroutine routine = vanto_perform_silent;
    if (x->scratch)
        routine = vanto_routine(nchans > 1, x->consts.count > 0);
    dsp_add(routine, 2, reinterpret_cast<t_int>(x), static_cast<t_int>(n));
}

// The blocks below are templates: <false> is the one-channel object,
// whose channel count folds away, so that it costs what it did before
// channels; <true> runs x->nchans channels, processor after processor,
// the vectors of channel c at c * num_inputs and c * num_outputs.
template <bool multi> static inline int vanto_nchans(const t_vanto *x) {
    return multi ? x->nchans : 1;
}

// What a block does.
enum class vanto_kind {
    compute, // the processor's outputs
    pass,    // switched off: the inputs as they are
    silence, // switched off: zeros
    fade,    // the processor's outputs mixed with the switched-off state
};

// The switched-off state: the dry inputs where there are as many outputs
// as inputs, silence otherwise.
static inline bool vanto_dry(const t_vanto *x) { return x->num_inputs == x->num_outputs; }

// The one place that says which kind a block is.
static inline vanto_kind vanto_kind_of(t_vanto *x) {
    if (x->fade_left > 0) {
        if (x->fade_blocks > 0)
            return vanto_kind::fade;
        // A chain with blocks longer than a fade switches at once.
        x->fade_left = 0;
    }
    if (x->active)
        return vanto_kind::compute;
    return vanto_dry(x) ? vanto_kind::pass : vanto_kind::silence;
}

// Runs every channel's processor into outs (the outlets or scratch).
template <bool multi> static void vanto_compute(t_vanto *x, int n, float **outs) {
    x->processor->compute(n, x->in_vecs, outs);
    for (int c = 1; c < vanto_nchans<multi>(x); c++)
        x->chans[c - 1].processor->compute(n, x->in_vecs + c * x->num_inputs,
                                           outs + c * x->num_outputs);
}

// The scratch buffers into the outlets.
template <bool multi> static void vanto_unscratch(t_vanto *x, int n) {
    for (int i = 0; i < x->num_outputs * vanto_nchans<multi>(x); i++)
        std::memcpy(x->out_vecs[i], x->scratch[i], static_cast<std::size_t>(n) * sizeof(float));
}

// The kinds of block, each out of the block routine and called last, so
// that the call is a jump and the routine, which calls nothing else,
// saves no registers. Each sets the floating-point modes first (there,
// where its other calls save registers anyway) and returns w + 3.
template <bool multi>
static __attribute__((noinline)) t_int *vanto_computed(t_vanto *x, int n, t_int *w) {
    fpmode_block();
    if (x->vecs <= vanto_vecs::in_place) {
        vanto_compute<multi>(x, n, x->out_vecs);
    } else {
        vanto_compute<multi>(x, n, x->scratch);
        vanto_unscratch<multi>(x, n);
    }
    return w + 3;
}

// (Without the modes for an object without buffers, which computes
// nothing.)
template <bool multi, bool modes = true>
static __attribute__((noinline)) t_int *vanto_silent(const t_vanto *x, int n, t_int *w) {
    if (modes)
        fpmode_block();
    for (int i = 0; i < x->num_outputs * vanto_nchans<multi>(x); i++)
        std::memset(x->out_vecs[i], 0, static_cast<std::size_t>(n) * sizeof(float));
    return w + 3;
}

template <bool multi>
static __attribute__((noinline)) t_int *vanto_passed(t_vanto *x, int n, t_int *w) {
    fpmode_block();
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
    const int ins = x->num_inputs * vanto_nchans<multi>(x);
    if (x->vecs == vanto_vecs::apart) {
        for (int i = 0; i < ins; i++)
            std::memcpy(x->out_vecs[i], x->in_vecs[i], bytes);
        return w + 3;
    }
    // Through the scratch buffers, all inputs first: an output vector may
    // be another channel's input.
    for (int i = 0; i < ins; i++)
        std::memcpy(x->scratch[i], x->in_vecs[i], bytes);
    vanto_unscratch<multi>(x, n);
    return w + 3;
}

// One fading block: the processor runs whatever the state, then the mix.
// Channels are mixed last to first: Pd may give channel c's output the
// vector of a narrower input's channel c, which later channels reuse, so
// each such input is read before its channel overwrites it.
template <bool multi>
static __attribute__((noinline)) t_int *vanto_faded(t_vanto *x, int n, t_int *w) {
    fpmode_block();
    // (A rebuilt chain carries fade_left over within fade_blocks, see
    // fade_carry; the bound keeps the weights within 0 to 1 whatever set
    // them.)
    const int left = x->fade_left < x->fade_blocks ? x->fade_left : x->fade_blocks;
    const fade_weights weights = fade_start(x->fade_blocks, left, n);
    x->fade_left = left - 1;
    vanto_compute<multi>(x, n, x->scratch);
    const int ni = x->num_inputs, no = x->num_outputs;
    const fade_kind kind = {x->active != 0, vanto_dry(x), x->vecs != vanto_vecs::tangled};
    for (int c = vanto_nchans<multi>(x) - 1; c >= 0; c--)
        fade_mix(x->out_vecs + c * no, x->scratch + c * no, x->in_vecs + c * ni, no, kind, n,
                 weights);
    return w + 3;
}

// A block with its buffers there.
template <bool multi> static inline t_int *vanto_block(t_vanto *x, int n, t_int *w) {
    switch (vanto_kind_of(x)) {
    case vanto_kind::compute:
        return vanto_computed<multi>(x, n, w);
    case vanto_kind::pass:
        return vanto_passed<multi>(x, n, w);
    case vanto_kind::silence:
        return vanto_silent<multi>(x, n, w);
    case vanto_kind::fade:
        break;
    }
    return vanto_faded<multi>(x, n, w);
}

// Pd's chain holds these routines only where the object has a processor
// (vanto_dsp), and the buffers when they are not the silent one.
#if PD_FLOATSIZE == 32
// A block in which a number handed for an input changed: its vector
// first. Out of the routine, which so calls nothing while they hold.
template <bool multi>
static __attribute__((noinline)) t_int *vanto_refreshed(t_vanto *x, int n, t_int *w) {
    vanto_const_refresh(x->consts, n);
    return vanto_block<multi>(x, n, w);
}

template <bool multi, bool held> static inline t_int *vanto_run(t_int *w) {
    t_vanto *x = reinterpret_cast<t_vanto *>(w[1]);
    const int n = static_cast<int>(w[2]);
    if (held && __builtin_expect(vanto_const_stale(x->consts), 0))
        return vanto_refreshed<multi>(x, n, w);
    return vanto_block<multi>(x, n, w);
}

t_int *vanto_perform(t_int *w) { return vanto_run<false, false>(w); }
t_int *vanto_perform_mc(t_int *w) { return vanto_run<true, false>(w); }
// The same for a chain with inputs handed as numbers.
static t_int *vanto_perform_held(t_int *w) { return vanto_run<false, true>(w); }
static t_int *vanto_perform_held_mc(t_int *w) { return vanto_run<true, true>(w); }

// No buffers to compute into: silence, not the stale samples Pd's reused
// signal vectors still hold.
static t_int *vanto_perform_silent(t_int *w) {
    return vanto_silent<true, false>(reinterpret_cast<t_vanto *>(w[1]), static_cast<int>(w[2]), w);
}

static t_perfroutine vanto_routine(bool multi, bool held) {
    if (held)
        return multi ? vanto_perform_held_mc : vanto_perform_held;
    return multi ? vanto_perform_mc : vanto_perform;
}
#else
// Pd64: the same blocks on float stages, between rounding the inputs and
// widening the outputs; any number of channels.
t_int *vanto_perform(t_int *w) {
    t_vanto *x = reinterpret_cast<t_vanto *>(w[1]);
    const int n = static_cast<int>(w[2]);
    fpmode_block();
    if (vanto_const_stale(x->consts))
        vanto_const_refresh(x->consts, n);
    vanto_wide_in(x);
    if (x->nchans > 1)
        vanto_block<true>(x, n, w);
    else
        vanto_block<false>(x, n, w);
    vanto_wide_out(x);
    return w + 3;
}

t_int *vanto_perform_mc(t_int *w) { return vanto_perform(w); }

static t_int *vanto_perform_silent(t_int *w) {
    vanto_wide_zero(reinterpret_cast<t_vanto *>(w[1]));
    return w + 3;
}

// (The one routine checks the numbers: it converts every input anyway.)
static t_perfroutine vanto_routine(bool, bool) { return vanto_perform; }
#endif
