#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cstring>

#include "pd/vanto.h"
#include "pd/vanto_stages.h"
#include "platform/paths.h"
#include "util/mem.h"

// The stages are converted by the build of the twin in use
// (pd/vanto_stages.h): SSE2's or, where the processor has it, AVX2's.
#if defined(VANTO_VEX)
static paths::Twin<vanto_stages::Stages> vanto_stages_in_use{vanto_stages::plain::stages,
                                                             vanto_stages::vex::stages};
#else
static paths::Twin<vanto_stages::Stages> vanto_stages_in_use{vanto_stages::plain::stages};
#endif

paths::Path vanto_wide_take(paths::Path p) { return vanto_stages_in_use.take(p); }

float vanto_wide_narrow(double v) {
    float f;
    vanto_stages::plain::stages.narrow(&v, &f, 1);
    return f;
}

void vanto_wide_record(t_vanto *x, int k, t_signal *s, int count) {
    x->wide[k].vec = s->s_vec;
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

void vanto_wide_in(const t_vanto *x) {
    const auto narrow = vanto_stages_in_use->narrow;
    for (int k = 0; k < x->num_inputs; k++)
        narrow(x->wide[k].vec, x->wide[k].stage, x->wide[k].count);
}

void vanto_wide_out(const t_vanto *x) {
    const auto widen = vanto_stages_in_use->widen;
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        widen(x->wide[k].stage, x->wide[k].vec, x->wide[k].count);
}

void vanto_wide_zero(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        std::memset(x->wide[k].vec, 0,
                    static_cast<std::size_t>(x->wide[k].count) * sizeof(t_sample));
}
#endif
