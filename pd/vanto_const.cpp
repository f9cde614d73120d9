#include "pd/vanto_const.h"

#include <cstddef>
#include <new>

#include "pd/vanto_wide.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

void vanto_const_free(vanto_consts &c) {
    if (c.entry)
        mem::release(c.entry);
    c.entry = nullptr;
    c.count = 0;
}

bool vanto_const_build(vanto_consts &c, const vanto_input *inputs, int count, int n) {
    vanto_const_free(c);
    int numbers = 0;
    for (int i = 0; i < count; i++)
        numbers += inputs[i].scalar ? 1 : 0;
    if (numbers == 0)
        return true;
    // The entries, then their vectors, in one block; at least one sample
    // each, so that an empty block is no allocation failure.
    const std::size_t len = static_cast<std::size_t>(n > 0 ? n : 1);
    const std::size_t head = static_cast<std::size_t>(numbers) * sizeof(vanto_const);
    void *block = mem::alloc(head + static_cast<std::size_t>(numbers) * len * sizeof(float));
    if (!block)
        return false;
    c.entry = static_cast<vanto_const *>(block);
    auto *pool = reinterpret_cast<float *>(static_cast<char *>(block) + head);
    for (int i = 0; i < count; i++) {
        if (!inputs[i].scalar)
            continue;
        new (&c.entry[c.count]) vanto_const{inputs[i].scalar, i, 0, false,
                                            pool + static_cast<std::size_t>(c.count) * len};
        c.count++;
    }
    return true;
}

float *vanto_const_vec(const vanto_consts &c, const t_sample *scalar) {
    for (int k = 0; k < c.count; k++)
        if (c.entry[k].scalar == scalar)
            return c.entry[k].vec;
    return nullptr;
}

void vanto_const_refresh(const vanto_consts &c, int n) {
    for (int k = 0; k < c.count; k++) {
        vanto_const &e = c.entry[k];
        const t_sample v = *e.scalar;
        if (e.filled && std::memcmp(&v, &e.held, sizeof v) == 0)
            continue;
#if PD_FLOATSIZE == 64
        // As the block's rounding of an input vector gives it.
        const float f = vanto_wide_narrow(v);
#else
        const float f = v;
#endif
        for (int j = 0; j < n; j++)
            e.vec[j] = f;
        e.held = v;
        e.filled = true;
    }
}

VANTO_END
