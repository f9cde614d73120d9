/*
 * Keeps a processor and controls for each channel after the first, channel c in entry c - 1 of
 * x->chans; the first channel's own stay in the object. vanto_chans_fit drops surplus channels,
 * then makes room, then builds the missing ones. x->nchans counts finished channels throughout,
 * and the set and free loops rely on it. Room once made is kept when a chain narrows.
 */
#include "pd/vanto_chans.h"

#include <cstring>
#include <new>

#include "pd/vanto.h"
#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/mem.h"

static void vanto_chan_release(vanto_chan &c) {
    delete c.processor;
    delete c.controls;
}

// Takes the first channel's control values: a new channel starts where
// the first one's controls stand.
static void vanto_chan_follow(const t_vanto *x, const vanto_chan &c) {
    const PdUI *first = x->controls;
    for (int k = 0; k < c.controls->count; k++) {
        const ui_elem_entry_t &e = c.controls->elements[k];
        if (!e.label || !e.value_ptr)
            continue;
        for (int i = 0; i < first->count; i++) {
            const ui_elem_entry_t &f = first->elements[i];
            if (f.label && f.value_ptr && std::strcmp(f.label, e.label) == 0)
                *e.value_ptr = *f.value_ptr;
        }
    }
}

// A new channel, initialised for the object's rate, or false.
static bool vanto_chan_make(const t_vanto *x, vanto_chan &c) {
    // The label holds the class name, then a blank and the instance name.
    const char *name = nullptr;
    // With "tirovane~ a" the class name takes 9 characters, so the instance name starts at offset
    // 10; the class name alone leaves it null.
    if (x->label->size() > std::strlen(vanto_name))
        name = x->label->c_str() + std::strlen(vanto_name) + 1;
    c.processor = vanto_create();
    c.controls = mem::make<PdUI>(name);
    if (!c.processor || !c.controls) {
        vanto_chan_release(c);
        return false;
    }
    c.processor->init(x->sample_rate);
    try {
        c.processor->buildUserInterface(c.controls);
    } catch (const std::bad_alloc &) {
        vanto_chan_release(c);
        return false;
    }
    // Last, since it needs the registry filled and must override what init left in the controls.
    vanto_chan_follow(x, c);
    return true;
}

template <class T> static bool vanto_grow(T *&array, int entries) {
    void *p = mem::resize(array, static_cast<std::size_t>(entries) * sizeof(T));
    if (!p)
        return false;
    array = static_cast<T *>(p);
    return true;
}

// Room in the vector arrays for nchans channels.
static bool vanto_chans_room(t_vanto *x, int nchans) {
    if (nchans <= x->chans_room)
        return true;
    const int ni = x->num_inputs, no = x->num_outputs;
    if ((ni > 0 && !vanto_grow(x->in_vecs, ni * nchans)) ||
        (no > 0 && !vanto_grow(x->out_vecs, no * nchans)) || !vanto_grow(x->chans, nchans - 1))
        return false;
    if (x->scratch) {
        if (!vanto_grow(x->scratch, no * nchans))
            return false;
        // The release loops test each entry up to chans_room, so new ones must be null: with 2
        // outputs, going from 1 to 3 channels clears entries 2 to 5.
        for (int i = no * x->chans_room; i < no * nchans; i++)
            x->scratch[i] = nullptr;
    }
    // Raised only once every array has grown: after a partial failure the old count still holds
    // for them all.
    x->chans_room = nchans;
    return true;
}

bool vanto_chans_fit(t_vanto *x, int nchans) {
    for (int c = nchans; c < x->nchans; c++)
        vanto_chan_release(x->chans[c - 1]);
    if (nchans < x->nchans)
        x->nchans = nchans;
    if (!vanto_chans_room(x, nchans))
        return false;
    for (int c = x->nchans; c < nchans; c++) {
        if (!vanto_chan_make(x, x->chans[c - 1]))
            return false;
        // Counted one by one, so that a failure at the next channel leaves only finished ones to
        // release.
        x->nchans = c + 1;
    }
    return true;
}

void vanto_chans_set(t_vanto *x, const char *path, float value) {
    for (int c = 1; c < x->nchans; c++) {
        const PdUI *ui = x->chans[c - 1].controls;
        for (int k = 0; k < ui->count; k++) {
            const ui_elem_entry_t &e = ui->elements[k];
            if (e.label && e.value_ptr && std::strcmp(e.label, path) == 0)
                *e.value_ptr = value;
        }
    }
}

void vanto_chans_free(t_vanto *x) {
    for (int c = 1; c < x->nchans; c++)
        vanto_chan_release(x->chans[c - 1]);
    x->nchans = 1;
    if (x->chans)
        mem::release(x->chans);
    x->chans = nullptr;
}
