// The kinds of block (compute, pass, silence, fade) and the block
// routines that the chain set-up chooses among.
#include "pd/vanto_block.h"

#include <cstring>

#include "pd/fade.h"
#include "pd/fpmode.h"
#include "pd/vanto.h"
#include "processor/dsp.h"
#include "util/build.h"

VANTO_BEGIN

// The blocks below are templates: <false> is the one-channel object,
// whose channel count folds away, so that it costs what it did before
// channels; <true> runs x->chans.count channels, processor after
// processor, the vectors of channel c at c * num_inputs and c *
// num_outputs.
template <bool multi> static inline int vanto_nchans(const t_vanto *x) {
    return multi ? x->chans.count : 1;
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
    if (fade_pending(x->sw))
        return vanto_kind::fade;
    if (x->sw.active)
        return vanto_kind::compute;
    return vanto_dry(x) ? vanto_kind::pass : vanto_kind::silence;
}

// Runs every channel's processor into outs (the outlets or scratch).
template <bool multi> static void vanto_compute(t_vanto *x, int n, float **outs) {
    x->processor->compute(n, x->in_vecs, outs);
    for (int c = 1; c < vanto_nchans<multi>(x); c++)
        x->chans.chan[c - 1].processor->compute(n, x->in_vecs + c * x->num_inputs,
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
    const fade_weights weights = fade_next(x->sw, n);
    vanto_compute<multi>(x, n, x->scratch);
    const int ni = x->num_inputs, no = x->num_outputs;
    const fade_kind kind = {x->sw.active != 0, vanto_dry(x), x->vecs != vanto_vecs::tangled};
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

// The refill of the vectors of numbers that changed, first in a block
// where one did. A habit seen is said after the block, by the clock: the
// only host call of a block, once in an object's life.
static inline void vanto_refresh(t_vanto *x, int n) {
    if (x->hint_clock && vanto_habit_check(*x->plugin->habit, x->habit, x->consts))
        clock_delay(x->hint_clock, 0);
    if (vanto_const_refresh(x->consts, n))
        vanto_numbers_follow(x);
}

// A block in which a number handed for an input changed: its vector
// first. Out of the routine, which so calls nothing while they hold.
// (In Pd64 after the block's modes are set: the fill rounds to float.)
template <bool multi>
static __attribute__((noinline)) t_int *vanto_refreshed(t_vanto *x, int n, t_int *w) {
    vanto_refresh(x, n);
    return vanto_block<multi>(x, n, w);
}

#if PD_FLOATSIZE == 32
template <bool multi, bool held> static t_int *vanto_run(t_int *w) {
    [[maybe_unused]] const fpmode_scope modes;
    t_vanto *x = reinterpret_cast<t_vanto *>(w[1]);
    const int n = static_cast<int>(w[2]);
    if (held && __builtin_expect(vanto_const_stale(x->consts), 0))
        return vanto_refreshed<multi>(x, n, w);
    return vanto_block<multi>(x, n, w);
}

// No buffers to compute into: silence, not the stale samples Pd's reused
// signal vectors still hold.
static t_int *vanto_perform_silent(t_int *w) {
    return vanto_silent<true, false>(reinterpret_cast<t_vanto *>(w[1]), static_cast<int>(w[2]), w);
}
#else
// Pd64, a block that only computes, where the chain has the route for it:
// each channel's computation on its double vectors, Pd's own or the
// numbers'; after a refill of the numbers' vectors where one changed.
template <bool multi>
static __attribute__((noinline)) t_int *vanto_routed(const t_vanto *x, int n, t_int *w) {
    const vanto_wide &wide = x->wide;
    wide.route[0]->compute(n, wide.ins, wide.outs);
    for (int c = 1; c < vanto_nchans<multi>(x); c++)
        wide.route[c]->compute(n, wide.ins + c * x->num_inputs, wide.outs + c * x->num_outputs);
    return w + 3;
}

template <bool multi>
static __attribute__((noinline)) t_int *vanto_refreshed_routed(t_vanto *x, int n, t_int *w) {
    vanto_refresh(x, n);
    return vanto_routed<multi>(x, n, w);
}

// Pd64's routine: a block that only computes takes the route where the
// chain has it; every other block runs the same blocks on float stages,
// between rounding the inputs and widening the outputs.
// (The object is read from the chain again after each call, so that only
// the chain's place is kept across them.)
template <bool multi, bool held, bool routed = false> static t_int *vanto_run(t_int *w) {
    [[maybe_unused]] const fpmode_scope modes;
    fpmode_block();
    if (routed && vanto_kind_of(reinterpret_cast<t_vanto *>(w[1])) == vanto_kind::compute) {
        t_vanto *x = reinterpret_cast<t_vanto *>(w[1]);
        if (held && vanto_const_stale(x->consts))
            return vanto_refreshed_routed<multi>(x, static_cast<int>(w[2]), w);
        return vanto_routed<multi>(x, static_cast<int>(w[2]), w);
    }
    vanto_wide_in(reinterpret_cast<t_vanto *>(w[1])->wide);
    t_vanto *x = reinterpret_cast<t_vanto *>(w[1]);
    const int n = static_cast<int>(w[2]);
    if (held && vanto_const_stale(x->consts))
        vanto_refreshed<multi>(x, n, w);
    else
        vanto_block<multi>(x, n, w);
    vanto_wide_out(reinterpret_cast<t_vanto *>(w[1])->wide);
    return w + 3;
}

static t_int *vanto_perform_silent(t_int *w) {
    vanto_wide_zero(reinterpret_cast<t_vanto *>(w[1])->wide);
    return w + 3;
}

t_int *vanto_perform_routed(t_int *w) { return vanto_run<false, false, true>(w); }
t_int *vanto_perform_routed_mc(t_int *w) { return vanto_run<true, false, true>(w); }
// The same for a chain that has the route.
static t_int *vanto_perform_routed_held(t_int *w) { return vanto_run<false, true, true>(w); }
static t_int *vanto_perform_routed_held_mc(t_int *w) { return vanto_run<true, true, true>(w); }
#endif

t_int *vanto_perform(t_int *w) { return vanto_run<false, false>(w); }
t_int *vanto_perform_mc(t_int *w) { return vanto_run<true, false>(w); }
// The same for a chain with inputs handed as numbers.
static t_int *vanto_perform_held(t_int *w) { return vanto_run<false, true>(w); }
static t_int *vanto_perform_held_mc(t_int *w) { return vanto_run<true, true>(w); }

t_perfroutine vanto_routine(bool silent, bool multi, bool held, [[maybe_unused]] bool routed) {
    if (silent)
        return vanto_perform_silent;
#if PD_FLOATSIZE == 64
    if (routed && held)
        return multi ? vanto_perform_routed_held_mc : vanto_perform_routed_held;
    if (routed)
        return multi ? vanto_perform_routed_mc : vanto_perform_routed;
#endif
    if (held)
        return multi ? vanto_perform_held_mc : vanto_perform_held;
    return multi ? vanto_perform_mc : vanto_perform;
}

VANTO_END
