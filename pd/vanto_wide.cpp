#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cstring>

#include "pd/vanto.h"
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

void vanto_wide_record(t_vanto *x, int k, t_sample *vec, int count) {
    x->wide[k].vec = vec;
    x->wide[k].count = count;
    x->wide[k].stage = nullptr;
}

void vanto_wide_free(t_vanto *x) {
    if (x->wide_pool)
        mem::release(x->wide_pool);
    x->wide_pool = nullptr;
}

bool vanto_wide_stage(t_vanto *x) {
    vanto_wide_free(x);
    const int signals = x->num_inputs + x->num_outputs;
    std::size_t total = 1; // never an empty allocation
    for (int k = 0; k < signals; k++)
        total += static_cast<std::size_t>(x->wide[k].count);
    x->wide_pool = static_cast<float *>(mem::alloc(total * sizeof(float)));
    if (!x->wide_pool)
        return false;
    float *at = x->wide_pool;
    for (int k = 0; k < signals; k++) {
        x->wide[k].stage = at;
        at += x->wide[k].count;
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

void vanto_wide_in(const t_vanto *x) {
    const auto narrow = vanto_path_in_use->narrow;
    for (int k = 0; k < x->num_inputs; k++)
        narrow(x->wide[k].vec, x->wide[k].stage, x->wide[k].count);
}

void vanto_wide_out(const t_vanto *x) {
    const auto widen = vanto_path_in_use->widen;
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        widen(x->wide[k].stage, x->wide[k].vec, x->wide[k].count);
}

void vanto_wide_zero(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        std::memset(x->wide[k].vec, 0,
                    static_cast<std::size_t>(x->wide[k].count) * sizeof(t_sample));
}
#endif
