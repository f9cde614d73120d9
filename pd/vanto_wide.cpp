/*
 * Keeps float copies of Pd's double vectors, so that a block can be narrowed in, computed in float
 * and widened out. The records are made first, then filled for every signal; only then can one
 * allocation be sized from their counts. The per-block functions walk the same records, inputs
 * first and outputs after them.
 */
#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cstring>

#include "pd/vanto_stages.h"
#include "platform/paths.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

// The stages are converted by the build of the twin in use
// (pd/vanto_stages.h): SSE2's or, where the processor has it, AVX2's.
#if defined(VANTO_VEX)
static paths::Twin<vanto_stages::Stages> vanto_stages_in_use{vanto_stages::plain::stages,
                                                             vanto_stages::vex::stages};
#else
static paths::Twin<vanto_stages::Stages> vanto_stages_in_use{vanto_stages::plain::stages};
#endif

#if !defined(VANTO_STATIC)
paths::Path vanto_wide_take(paths::Path p) { return vanto_stages_in_use.take(p); }
#endif

float vanto_wide_narrow(double v) {
    float f;
    vanto_stages::plain::stages.narrow(&v, &f, 1);
    return f;
}

double vanto_wide_widen(float f) {
    double v;
    vanto_stages::plain::stages.widen(&f, &v, 1);
    return v;
}

bool vanto_wide_make(vanto_wide &w, int inputs, int outputs) {
    w = {nullptr, inputs, outputs, nullptr, nullptr, nullptr, nullptr};
    const int signals = inputs + outputs;
    // With no signals, sig stays null and that is success, so null alone does not mean failure.
    if (signals == 0)
        return true;
    w.sig = static_cast<vanto_wide_sig *>(
        mem::alloc(static_cast<std::size_t>(signals) * sizeof(vanto_wide_sig)));
    return w.sig != nullptr;
}

void vanto_wide_record(vanto_wide &w, int k, t_sample *vec, int count) {
    w.sig[k] = {vec, nullptr, count};
}

// Keeps the sig records, so their vectors and counts survive for the next staging; calling it
// twice is harmless. The stage pointers in them are valid only while the pool is held.
void vanto_wide_unstage(vanto_wide &w) {
    if (w.pool)
        mem::release(w.pool);
    w.pool = nullptr;
    w.route = nullptr;
    w.ins = w.outs = nullptr;
}

void vanto_wide_free(vanto_wide &w) {
    vanto_wide_unstage(w);
    if (w.sig)
        mem::release(w.sig);
    w.sig = nullptr;
}

// The room is the stages' floats rounded up to a pointer's alignment.
static std::size_t vanto_wide_floats(const vanto_wide &w) {
    std::size_t total = 1; // never an empty allocation
    for (int k = 0; k < w.inputs + w.outputs; k++)
        total += static_cast<std::size_t>(w.sig[k].count);
    // With 8-byte pointers, two signals of 64 samples give 129 floats, 516 bytes, rounded up to
    // 520.
    return (total * sizeof(float) + sizeof(void *) - 1) & ~(sizeof(void *) - 1);
}

// Computed from the recorded counts, so these must not change while the block is staged.
dsp_wide **vanto_wide_room(const vanto_wide &w) {
    return reinterpret_cast<dsp_wide **>(static_cast<char *>(w.pool) + vanto_wide_floats(w));
}

bool vanto_wide_stage(vanto_wide &w, int nchans) {
    vanto_wide_unstage(w);
    const int signals = w.inputs + w.outputs;
    const std::size_t chans = static_cast<std::size_t>(nchans);
    // Behind the floats lie nchans route entries, then nchans vector pointers for each input, then
    // for each output.
    const std::size_t pointers =
        chans * sizeof(dsp_wide *) + chans * static_cast<std::size_t>(signals) * sizeof(t_sample *);
    w.pool = mem::alloc(vanto_wide_floats(w) + pointers);
    if (!w.pool)
        return false;
    float *at = static_cast<float *>(w.pool);
    for (int k = 0; k < signals; k++) {
        w.sig[k].stage = at;
        at += w.sig[k].count;
    }
    // Only places the tables: their entries are not filled here, and route stays null.
    w.ins = reinterpret_cast<t_sample **>(vanto_wide_room(w) + chans);
    w.outs = w.ins + chans * static_cast<std::size_t>(w.inputs);
    return true;
}

void vanto_wide_in(const vanto_wide &w) {
    const auto narrow = vanto_stages_in_use->narrow;
    for (int k = 0; k < w.inputs; k++)
        narrow(w.sig[k].vec, w.sig[k].stage, w.sig[k].count);
}

void vanto_wide_out(const vanto_wide &w) {
    const auto widen = vanto_stages_in_use->widen;
    for (int k = w.inputs; k < w.inputs + w.outputs; k++)
        widen(w.sig[k].stage, w.sig[k].vec, w.sig[k].count);
}

void vanto_wide_zero(const vanto_wide &w) {
    // Clears Pd's own vectors, not the stages, so a later vanto_wide_out would overwrite the
    // zeros.
    for (int k = w.inputs; k < w.inputs + w.outputs; k++)
        std::memset(w.sig[k].vec, 0, static_cast<std::size_t>(w.sig[k].count) * sizeof(t_sample));
}

VANTO_END
#endif
