/* [tickstamp~ <k>]: a time probe for bench/pd_blocks.py, a plug-in of its
 * own that only the benchmarks load. Each block its perform routine reads
 * the monotonic clock into slot k of the block's row; probe 0 starts a new
 * row. A chain of probes k = 0, 1, 2, ... joined by signal connections
 * through subpatches runs each subpatch between two probes, so one row
 * holds the time each subpatch took in that block. The message
 * [; tickstamp write <file>( writes one line per block: the nanoseconds
 * from each probe to the next. The signal passes through unchanged. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "m_pd.h"

#define TICKSTAMP_SLOTS 16

typedef struct tickstamp {
    t_object x_obj;
    t_float x_f;
    int x_slot;
} t_tickstamp;

static t_class *tickstamp_class;
static t_class *tickstamp_writer_class;
/* Rows of TICKSTAMP_SLOTS stamps, one row per block of the probes. */
static int64_t *stamps;
static size_t rows, capacity;
static int slots_used;

static int64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static t_int *tickstamp_perform(t_int *w) {
    int64_t t = now_ns();
    t_tickstamp *x = (t_tickstamp *)w[1];
    if (x->x_slot == 0) {
        if (rows == capacity) {
            size_t more = capacity ? 2 * capacity : 4096;
            int64_t *grown = realloc(stamps, more * TICKSTAMP_SLOTS * sizeof *stamps);
            if (!grown)
                return w + 5;
            stamps = grown;
            capacity = more;
        }
        memset(stamps + rows * TICKSTAMP_SLOTS, 0, TICKSTAMP_SLOTS * sizeof *stamps);
        rows++;
    }
    if (rows)
        stamps[(rows - 1) * TICKSTAMP_SLOTS + x->x_slot] = t;
    t_sample *in = (t_sample *)w[2], *out = (t_sample *)w[3];
    if (in != out)
        memcpy(out, in, (size_t)w[4] * sizeof *out);
    return w + 5;
}

static void tickstamp_dsp(t_tickstamp *x, t_signal **sp) {
    dsp_add(tickstamp_perform, 4, x, sp[0]->s_vec, sp[1]->s_vec, (t_int)sp[0]->s_n);
}

static void *tickstamp_new(t_floatarg f) {
    t_tickstamp *x = (t_tickstamp *)pd_new(tickstamp_class);
    int slot = (int)f;
    if (slot < 0 || slot >= TICKSTAMP_SLOTS) {
        pd_error(x, "tickstamp~: slot %d outside 0..%d", slot, TICKSTAMP_SLOTS - 1);
        slot = 0;
    }
    x->x_slot = slot;
    if (slot + 1 > slots_used)
        slots_used = slot + 1;
    x->x_f = 0;
    outlet_new(&x->x_obj, &s_signal);
    return x;
}

/* Rows in which every slot was stamped after the one before it; a row
 * that is not (the block the chain was built in, say) is left out. */
static void tickstamp_write(t_pd *dummy, t_symbol *file) {
    (void)dummy;
    FILE *f = fopen(file->s_name, "w");
    if (!f) {
        pd_error(0, "tickstamp~: cannot write %s", file->s_name);
        return;
    }
    for (size_t r = 0; r < rows; r++) {
        const int64_t *row = stamps + r * TICKSTAMP_SLOTS;
        int ok = 1;
        for (int k = 1; k < slots_used; k++)
            ok = ok && row[k] >= row[k - 1] && row[k - 1] > 0;
        if (!ok)
            continue;
        for (int k = 1; k < slots_used; k++)
            fprintf(f, k > 1 ? " %lld" : "%lld", (long long)(row[k] - row[k - 1]));
        fputc('\n', f);
    }
    fclose(f);
}

void tickstamp_tilde_setup(void) {
    tickstamp_class = class_new(gensym("tickstamp~"), (t_newmethod)tickstamp_new, 0,
                                sizeof(t_tickstamp), 0, A_DEFFLOAT, 0);
    CLASS_MAINSIGNALIN(tickstamp_class, t_tickstamp, x_f);
    class_addmethod(tickstamp_class, (t_method)tickstamp_dsp, gensym("dsp"), A_CANT, 0);
    tickstamp_writer_class = class_new(gensym("tickstamp"), 0, 0, sizeof(t_pd), CLASS_PD, 0);
    class_addmethod(tickstamp_writer_class, (t_method)tickstamp_write, gensym("write"), A_SYMBOL,
                    0);
    t_pd *writer = pd_new(tickstamp_writer_class);
    pd_bind(writer, gensym("tickstamp"));
}
