// The block routine: the chain set-up (rate, fade length, vectors,
// scratch buffers) and the kinds of block (running, fading, passing
// through or silent).
#include <cstdint>
#include <cstring>

#include "pd/fade.h"
#include "pd/fpmode.h"
#include "pd/vanto.h"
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

void vanto_dsp(t_vanto *x, t_signal **sp) {
    if (!x->processor)
        return;
    const int n = sp[0]->s_n;
    if (x->sample_rate <= 0)
        vanto_reinit(x, vanto_toint(sp[0]->s_sr));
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

// One fading block: the processor runs whatever the state, then the mix.
static void vanto_fade(t_vanto *x, int n, int left) {
    const fade_weights w = fade_start(x->fade_blocks, left, n);
    x->fade_left = left - 1;
    x->processor->compute(n, x->in_vecs, x->scratch);
    const bool equal = x->num_inputs == x->num_outputs;
    fade_mix(x->out_vecs, x->scratch, x->in_vecs, equal ? x->num_inputs : x->num_outputs, equal,
             x->active != 0, n, w, vanto_whole(x, n));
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
        // (A rebuilt chain carries fade_left over within fade_blocks, see
        // fade_carry; the bound keeps the weights within 0 to 1 whatever
        // set them.)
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
