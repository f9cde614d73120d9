#include "pd/vanto_const.h"

#include <cstddef>
#include <new>

#include "pd/vanto_wide.h"
#include "util/build.h"
#include "util/floatbits.h"
#include "util/mem.h"

VANTO_BEGIN

// The shared zeros, for blocks of up to this many samples (a longer one
// fills a vector of its own). In .bss: never written, read by every
// object of the plug-in in every Pd instance and thread, so no lock.
constexpr int vanto_zeros_length = 8192;
static float vanto_zeros[vanto_zeros_length];
#if PD_FLOATSIZE == 64
static t_sample vanto_wide_zeros[vanto_zeros_length];
#endif

void vanto_const_free(vanto_consts &c) {
    if (c.entry)
        mem::release(c.entry);
    c.entry = nullptr;
    c.count = 0;
#if PD_FLOATSIZE == 64
    c.widened = false;
#endif
}

bool vanto_const_build(vanto_consts &c, const vanto_input *inputs, int count, int n) {
    vanto_const_free(c);
    int numbers = 0;
    for (int i = 0; i < count; i++)
        numbers += inputs[i].scalar ? 1 : 0;
    if (numbers == 0)
        return true;
    // The entries, then their vectors, in one block (in Pd64 the double
    // vectors first, where the entries leave them aligned); at least one
    // sample each, so that an empty block is no allocation failure.
    const std::size_t len = static_cast<std::size_t>(n > 0 ? n : 1);
    const std::size_t head = static_cast<std::size_t>(numbers) * sizeof(vanto_const);
#if PD_FLOATSIZE == 64
    const std::size_t wides = static_cast<std::size_t>(numbers) * len * sizeof(t_sample);
#else
    const std::size_t wides = 0;
#endif
    void *block =
        mem::alloc(head + wides + static_cast<std::size_t>(numbers) * len * sizeof(float));
    if (!block)
        return false;
    c.entry = static_cast<vanto_const *>(block);
    auto *pool = reinterpret_cast<float *>(static_cast<char *>(block) + head + wides);
    for (int i = 0; i < count; i++) {
        if (!inputs[i].scalar)
            continue;
        const std::size_t at = static_cast<std::size_t>(c.count) * len;
#if PD_FLOATSIZE == 64
        t_sample *wide = reinterpret_cast<t_sample *>(static_cast<char *>(block) + head) + at;
        new (&c.entry[c.count])
            vanto_const{inputs[i].scalar, i, 0, false, pool + at, pool + at, wide, wide};
#else
        new (&c.entry[c.count]) vanto_const{inputs[i].scalar, i, 0, false, pool + at, pool + at};
#endif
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

#if PD_FLOATSIZE == 64
t_sample *vanto_const_wide(const vanto_consts &c, const t_sample *scalar) {
    for (int k = 0; k < c.count; k++)
        if (c.entry[k].scalar == scalar)
            return c.entry[k].wide;
    return nullptr;
}
#endif

bool vanto_const_refresh(const vanto_consts &c, int n) {
    bool moved = false;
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
        // +0 only: -0 is a number of its own.
        const bool zeros = floatbits::bits(f) == 0 && n <= vanto_zeros_length;
        float *vec = zeros ? vanto_zeros : e.own;
        moved = moved || vec != e.vec;
        e.vec = vec;
        if (!zeros)
            for (int j = 0; j < n; j++)
                e.own[j] = f;
#if PD_FLOATSIZE == 64
        e.wide = zeros ? vanto_wide_zeros : e.own_wide;
        const t_sample d = vanto_wide_widen(f);
        if (!zeros && c.widened)
            for (int j = 0; j < n; j++)
                e.own_wide[j] = d;
#endif
        e.held = v;
        e.filled = true;
    }
    return moved;
}

VANTO_END
