/*
 * Keeps a float vector for each input that arrives as a number. vanto_const_build runs at chain
 * set-up, before vanto_const_vec can hand the vectors out; their samples stay unset until
 * vanto_const_refresh, run from the block routine, first fills them.
 */
#include "pd/vanto_const.h"

#include <cstddef>
#include <new>

#include "pd/vanto.h"
#include "pd/vanto_sig.h"
#include "pd/vanto_wide.h"
#include "util/mem.h"

void vanto_const_free(t_vanto *x) {
    if (x->consts)
        mem::release(x->consts);
    x->consts = nullptr;
    x->num_consts = 0;
}

bool vanto_const_build(t_vanto *x, t_signal **sp, int n) {
    vanto_const_free(x);
    int count = 0;
    for (int i = 0; i < x->num_inputs; i++)
        count += vanto_sig_scalar(sp[i + 1]) ? 1 : 0;
    // Having no number inputs is a success: consts stays null and the count 0.
    if (count == 0)
        return true;
    // The entries, then their vectors, in one block; at least one sample
    // each, so that an empty block is no allocation failure.
    const std::size_t len = static_cast<std::size_t>(n > 0 ? n : 1);
    const std::size_t head = static_cast<std::size_t>(count) * sizeof(vanto_const);
    void *block = mem::alloc(head + static_cast<std::size_t>(count) * len * sizeof(float));
    if (!block)
        return false;
    x->consts = static_cast<vanto_const *>(block);
    // Floats may follow the entries directly, their alignment being no stricter: two numbers at 64
    // samples get floats 0 to 63 and 64 to 127.
    auto *pool = reinterpret_cast<float *>(static_cast<char *>(block) + head);
    for (int i = 0; i < x->num_inputs; i++) {
        const t_sample *scalar = vanto_sig_scalar(sp[i + 1]);
        if (!scalar)
            continue;
        new (&x->consts[x->num_consts])
            vanto_const{scalar, 0, false, pool + static_cast<std::size_t>(x->num_consts) * len};
        x->num_consts++;
    }
    return true;
}

float *vanto_const_vec(const t_vanto *x, int i, t_signal **sp) {
    const t_sample *scalar = vanto_sig_scalar(sp[i + 1]);
    if (!scalar)
        return nullptr;
    // Entries skip the vector inputs, so i is no index here: if inputs 0 and 2 are numbers, they
    // have entries 0 and 1.
    for (int k = 0; k < x->num_consts; k++)
        if (x->consts[k].scalar == scalar)
            return x->consts[k].vec;
    return nullptr;
}

void vanto_const_refresh(vanto_const *consts, int count, int n) {
    for (int k = 0; k < count; k++) {
        vanto_const &c = consts[k];
        const t_sample v = *c.scalar;
        if (c.filled && std::memcmp(&v, &c.held, sizeof v) == 0)
            continue;
#if PD_FLOATSIZE == 64
        // As the block's rounding of an input vector gives it.
        const float f = vanto_wide_narrow(v);
#else
        const float f = v;
#endif
        for (int j = 0; j < n; j++)
            c.vec[j] = f;
        // Held unrounded: 0.1 as a double differs from its float rounding, so keeping f would
        // refill the vector every block.
        c.held = v;
        c.filled = true;
    }
}
