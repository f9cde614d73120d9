// The chain set-up, Pd's "dsp" method: the rate, the fade's length, the
// inputs as Pd hands them, the channels, the outputs, the vectors and how
// they lie, the scratch buffers, and the block routine that fits them.
#include <cstdint>
#include <cstring>

#include "pd/fade.h"
#include "pd/vanto.h"
#include "pd/vanto_block.h"
#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/build.h"
#include "util/mem.h"
#include "util/whole.h"

VANTO_BEGIN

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
                 x->label->c_str(), x->sample_rate, host, x->plugin->hint);
}

// Releases the scratch buffers, keeping their array.
static void vanto_scratch_release(t_vanto *x) {
    for (int i = 0; i < x->num_outputs * x->chans.room; i++) {
        if (x->scratch[i])
            mem::release(x->scratch[i]);
        x->scratch[i] = nullptr;
    }
}

void vanto_scratch_free(t_vanto *x) {
    if (!x->scratch)
        return;
    vanto_scratch_release(x);
    mem::release(x->scratch);
    x->scratch = nullptr;
}

// No buffers from now on: the block routine outputs silence.
static void vanto_silence(t_vanto *x) {
    vanto_const_free(x->consts);
#if PD_FLOATSIZE == 64
    vanto_wide_unstage(x->wide);
#endif
    vanto_scratch_free(x);
}

template <class T> static bool vanto_grow(T *&array, int entries) {
    void *p = mem::resize(array, static_cast<std::size_t>(entries) * sizeof(T));
    if (!p)
        return false;
    array = static_cast<T *>(p);
    return true;
}

// Room in the vector arrays for nchans channels (new scratch entries
// null), and the channels themselves.
static bool vanto_fit(t_vanto *x, int nchans) {
    const int ni = x->num_inputs, no = x->num_outputs, room = x->chans.room;
    if (nchans > room) {
        if ((ni > 0 && !vanto_grow(x->in_vecs, ni * nchans)) ||
            (no > 0 && !vanto_grow(x->out_vecs, no * nchans)))
            return false;
        if (x->scratch) {
            if (!vanto_grow(x->scratch, no * nchans))
                return false;
            for (int i = no * room; i < no * nchans; i++)
                x->scratch[i] = nullptr;
        }
    }
    // The label holds the class name, then a blank and the instance name.
    const std::size_t named = std::strlen(x->plugin->name);
    const char *name = x->label->size() > named ? x->label->c_str() + named + 1 : nullptr;
    return vanto_chans_fit(x->chans, nchans, {x->plugin, name, x->sample_rate, x->controls});
}

// As many channels as the widest input: 1 where Pd has no multichannel
// signals, or where the channels cannot be made (then silent).
static int vanto_channels(t_vanto *x) {
    int nchans = 1;
    for (int i = 0; i < x->num_inputs; i++)
        nchans = x->inputs[i].nchans > nchans ? x->inputs[i].nchans : nchans;
    if (nchans == x->chans.count || vanto_fit(x, nchans))
        return nchans;
    vanto_silence(x);
    vanto_fit(x, 1);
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
        vanto_wide_record(x->wide, ni + i, (*out)->s_vec, nchans * n);
#else
        for (int c = 0; c < nchans; c++)
            x->out_vecs[c * no + i] = (*out)->s_vec + static_cast<std::ptrdiff_t>(c) * n;
#endif
    }
}

// The float samples that the processor reads of input i: Pd's own
// vector, or in Pd64 its stage; the layer's vector of an input that Pd
// hands as a number.
static float *vanto_input_floats(const t_vanto *x, int i) {
    const vanto_input &in = x->inputs[i];
    if (in.scalar)
        return vanto_const_vec(x->consts, in.scalar);
#if PD_FLOATSIZE == 64
    return x->wide.sig[i].stage;
#else
    return in.vec;
#endif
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
        vanto_wide_record(x->wide, i, in.vec, in.scalar ? 0 : in.nchans * n);
    }
    // A silent object only clears Pd's outputs: no stages.
    if (!x->scratch || !vanto_wide_stage(x->wide, nchans))
        return false;
    const int no = x->num_outputs;
    for (int i = 0; i < no; i++)
        for (int c = 0; c < nchans; c++) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(c) * n;
            x->out_vecs[c * no + i] = x->wide.sig[ni + i].stage + at;
            x->wide.outs[c * no + i] = x->wide.sig[ni + i].vec + at;
        }
#endif
    for (int i = 0; i < ni; i++) {
        const vanto_input &in = x->inputs[i];
        float *v = vanto_input_floats(x, i);
#if PD_FLOATSIZE == 64
        // The route without stages reads Pd's vector, or the number's
        // double vector, where the staged one reads its stage.
        t_sample *d = in.scalar ? vanto_const_wide(x->consts, in.scalar) : in.vec;
#endif
        for (int c = 0; c < nchans; c++) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(c % in.nchans) * n;
            x->in_vecs[c * ni + i] = v + at;
#if PD_FLOATSIZE == 64
            x->wide.ins[c * ni + i] = d + at;
#endif
        }
    }
    return true;
}

void vanto_numbers_follow(t_vanto *x) {
    const int ni = x->num_inputs;
    for (int k = 0; k < x->consts.count; k++) {
        const vanto_const &e = x->consts.entry[k];
        for (int c = 0; c < x->chans.count; c++) {
            x->in_vecs[c * ni + e.input] = e.vec;
#if PD_FLOATSIZE == 64
            x->wide.ins[c * ni + e.input] = e.wide;
#endif
        }
    }
}

// Whether two vectors of n samples share memory.
template <class T> static bool vanto_overlap(const T *a, const T *b, int n) {
    const auto pa = reinterpret_cast<std::uintptr_t>(a), pb = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(T);
    return pa < pb + bytes && pb < pa + bytes;
}

// How the output vectors of chans channels of no outputs lie against
// their ni inputs' (vanto_vecs); in place only where the processor may
// compute so. In place needs each shared output to be an input of its
// own channel only: a narrower input's vector is read by every channel,
// and another channel's processor would read what this one wrote.
template <class T>
static vanto_vecs vanto_layout(T *const *outs, T *const *ins, int ni, int no, int chans, int n,
                               bool may_in_place) {
    bool apart = true, own = true;
    for (int i = 0; i < no * chans; i++) {
        const T *out = outs[i];
        for (int k = 0; k < ni * chans; k++) {
            if (!vanto_overlap(out, ins[k], n))
                continue;
            if (out != ins[k])
                return vanto_vecs::tangled;
            apart = false;
            own = own && k / ni == i / no;
        }
        for (int k = 0; k < i; k++) {
            if (!vanto_overlap(out, outs[k], n))
                continue;
            if (out != outs[k])
                return vanto_vecs::tangled;
            apart = false;
            own = false;
        }
    }
    if (apart)
        return vanto_vecs::apart;
    return own && may_in_place ? vanto_vecs::in_place : vanto_vecs::shared;
}

// The scratch buffers of the chain, one per output and channel; none (a
// silent object from then on) when one cannot be had.
static void vanto_scratch(t_vanto *x, int n, int nchans) {
    if (!x->scratch)
        return;
    vanto_scratch_release(x);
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

#if PD_FLOATSIZE == 64
// The route without stages, where every channel's processor offers its
// computation on double vectors and Pd's vectors lie so that computing
// on them gives the staged bits: apart, or each output on an input of
// its own channel (which dsp_wide allows). Elsewhere the staged route,
// which reads every input before it writes an output.
static void vanto_route(t_vanto *x, int n, int nchans) {
    if (!x->scratch)
        return;
    dsp_wide **room = vanto_wide_room(x->wide);
    for (int c = 0; c < nchans; c++) {
        room[c] = (c == 0 ? x->processor : x->chans.chan[c - 1].processor)->wide();
        if (!room[c])
            return;
    }
    const vanto_wide &w = x->wide;
    if (vanto_layout(w.outs, w.ins, x->num_inputs, x->num_outputs, nchans, n, true) >
        vanto_vecs::in_place)
        return;
    x->wide.route = room;
    x->consts.widened = true;
}
#endif

void vanto_dsp(t_vanto *x, t_signal **sp) {
    if (!x->processor)
        return;
    const int n = vanto_sig_length(sp, 1 + x->num_inputs);
    if (x->sample_rate <= 0)
        vanto_reinit(x, whole(static_cast<float>(sp[0]->s_sr)));
    else if (!x->dsp_seen)
        vanto_checkrate(x, sp[0]->s_sr);
    x->dsp_seen = true;
    // [phasor~] takes its frequency at the left inlet: say once where it
    // goes, as for a number there.
    if (!x->told_signal && vanto_sig_left_connected(sp[0])) {
        pd_error(x, "[vanto] %s: the left inlet's signal is not used. %s", x->label->c_str(),
                 x->plugin->hint);
        x->told_signal = true;
    }
    if (n > 0)
        fade_rechain(x->sw, x->sample_rate, n);
    // Every input is read before the outputs are made: Pd may hand an
    // output the signal of an input that no one else reads.
    for (int i = 0; i < x->num_inputs; i++)
        x->inputs[i] = vanto_sig_input(sp[i + 1]);
    const int nchans = vanto_channels(x);
    vanto_outputs(x, sp, n, nchans);
    if (vanto_vectors(x, n, nchans)) {
        x->vecs = vanto_layout(x->out_vecs, x->in_vecs, x->num_inputs, x->num_outputs, nchans, n,
                               x->plugin->in_place);
        vanto_scratch(x, n, nchans);
#if PD_FLOATSIZE == 64
        vanto_route(x, n, nchans);
#endif
    } else {
        vanto_silence(x);
    }
    // Decided here, not per block: an object without buffers stays silent.
#if PD_FLOATSIZE == 64
    const bool routed = x->wide.route != nullptr;
#else
    const bool routed = false;
#endif
    dsp_add(vanto_routine(!x->scratch, nchans > 1, x->consts.count > 0, routed), 2,
            reinterpret_cast<t_int>(x), static_cast<t_int>(n));
}

VANTO_END
