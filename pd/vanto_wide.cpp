#include "pd/vanto_wide.h"

#if PD_FLOATSIZE == 64
#include <cstring>

#include "pd/vanto.h"
#include "util/mem.h"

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
    for (int k = 0; k < x->num_inputs; k++) {
        const vanto_wide &w = x->wide[k];
        for (int j = 0; j < w.count; j++)
            w.stage[j] = static_cast<float>(w.vec[j]);
    }
}

void vanto_wide_out(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++) {
        const vanto_wide &w = x->wide[k];
        for (int j = 0; j < w.count; j++)
            w.vec[j] = w.stage[j];
    }
}

void vanto_wide_zero(const t_vanto *x) {
    for (int k = x->num_inputs; k < x->num_inputs + x->num_outputs; k++)
        std::memset(x->wide[k].vec, 0,
                    static_cast<std::size_t>(x->wide[k].count) * sizeof(t_sample));
}
#endif
