#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cstring>

#include "pd/vanto_stages.h"
#include "platform/cpu.h"
#include "util/mem.h"

// The stages are converted by the path chosen at class setup
// (pd/vanto_stages.h): SSE2's or, where the processor has it, AVX2's.

float vanto_wide_narrow(double v) {
    float f;
    vanto_stages::plain::narrow(&v, &f, 1);
    return f;
}

bool vanto_wide_make(vanto_wide &w, int inputs, int outputs) {
    w = {nullptr, inputs, outputs, nullptr};
    const int signals = inputs + outputs;
    if (signals == 0)
        return true;
    w.sig = static_cast<vanto_wide_sig *>(
        mem::alloc(static_cast<std::size_t>(signals) * sizeof(vanto_wide_sig)));
    return w.sig != nullptr;
}

void vanto_wide_record(vanto_wide &w, int k, t_sample *vec, int count) {
    w.sig[k] = {vec, nullptr, count};
}

void vanto_wide_unstage(vanto_wide &w) {
    if (w.pool)
        mem::release(w.pool);
    w.pool = nullptr;
}

void vanto_wide_free(vanto_wide &w) {
    vanto_wide_unstage(w);
    if (w.sig)
        mem::release(w.sig);
    w.sig = nullptr;
}

bool vanto_wide_stage(vanto_wide &w) {
    vanto_wide_unstage(w);
    const int signals = w.inputs + w.outputs;
    std::size_t total = 1; // never an empty allocation
    for (int k = 0; k < signals; k++)
        total += static_cast<std::size_t>(w.sig[k].count);
    w.pool = static_cast<float *>(mem::alloc(total * sizeof(float)));
    if (!w.pool)
        return false;
    float *at = w.pool;
    for (int k = 0; k < signals; k++) {
        w.sig[k].stage = at;
        at += w.sig[k].count;
    }
    return true;
}

// The conversions of a path (pd/vanto_stages.h).
struct vanto_path {
    void (*narrow)(const double *, float *, int);
    void (*widen)(const float *, double *, int);
};

static const vanto_path vanto_paths[] = {
    {vanto_stages::plain::narrow, vanto_stages::plain::widen},
#if defined(VANTO_STAGES_HAS_VEX)
    {vanto_stages::vex::narrow, vanto_stages::vex::widen},
#endif
};
constexpr int vanto_paths_built = sizeof vanto_paths / sizeof vanto_paths[0];

static const vanto_path *vanto_path_in_use = &vanto_paths[0];

static bool vanto_path_runs(int path) {
    if (path < 0 || path >= vanto_paths_built)
        return false;
#if defined(VANTO_STAGES_HAS_VEX)
    if (path == 1)
        return cpu::avx2_supported();
#endif
    return true;
}

void vanto_wide_setup() { vanto_wide_use(vanto_path_runs(1) ? 1 : 0); }

unsigned vanto_wide_paths() {
    unsigned paths = 0;
    for (int p = 0; p < vanto_paths_built; p++)
        paths |= vanto_path_runs(p) ? 1u << p : 0u;
    return paths;
}

int vanto_wide_use(int path) {
    const int before = static_cast<int>(vanto_path_in_use - vanto_paths);
    vanto_path_in_use = &vanto_paths[vanto_path_runs(path) ? path : 0];
    return before;
}

void vanto_wide_in(const vanto_wide &w) {
    const auto narrow = vanto_path_in_use->narrow;
    for (int k = 0; k < w.inputs; k++)
        narrow(w.sig[k].vec, w.sig[k].stage, w.sig[k].count);
}

void vanto_wide_out(const vanto_wide &w) {
    const auto widen = vanto_path_in_use->widen;
    for (int k = w.inputs; k < w.inputs + w.outputs; k++)
        widen(w.sig[k].stage, w.sig[k].vec, w.sig[k].count);
}

void vanto_wide_zero(const vanto_wide &w) {
    for (int k = w.inputs; k < w.inputs + w.outputs; k++)
        std::memset(w.sig[k].vec, 0, static_cast<std::size_t>(w.sig[k].count) * sizeof(t_sample));
}
#endif
