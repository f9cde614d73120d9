/*
 * Grows and shrinks the array of extra processors and their control registries as a chain's
 * channel count changes. Fitting drops surplus channels, then enlarges the array, then makes the
 * missing channels one by one, each starting from the first channel's control values, matched by
 * label. Channel k lies at chan[k - 1], since the first channel is held elsewhere.
 */
#include "pd/vanto_chans.h"

#include <cstring>
#include <new>

#include "pd/vanto_plugin.h"
#include "processor/dsp.h"
#include "ui/PdUI.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

static void vanto_chan_release(vanto_chan &c) {
    delete c.processor;
    delete c.controls;
}

// Takes the first channel's control values: a new channel starts where
// the first one's controls stand.
static void vanto_chan_follow(const PdUI *first, const vanto_chan &c) {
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
static bool vanto_chan_make(const vanto_chan_model &m, vanto_chan &c) {
    c.processor = m.plugin->create();
    c.controls = mem::make<PdUI>(m.name);
    // Either may be null here; deleting null does nothing, so one release covers both cases.
    if (!c.processor || !c.controls) {
        vanto_chan_release(c);
        return false;
    }
    c.processor->init(m.rate);
    try {
        c.processor->buildUserInterface(c.controls);
    } catch (const std::bad_alloc &) {
        vanto_chan_release(c);
        return false;
    }
    vanto_chan_follow(m.first, c);
    return true;
}

bool vanto_chans_fit(vanto_chans &c, int nchans, const vanto_chan_model &model) {
    // From 4 channels to 2 this releases chan[1] and chan[2]; room stays 4, so growing back needs
    // no resize.
    for (int k = nchans; k < c.count; k++)
        vanto_chan_release(c.chan[k - 1]);
    if (nchans < c.count)
        c.count = nchans;
    if (nchans > c.room) {
        void *p = mem::resize(c.chan, static_cast<std::size_t>(nchans - 1) * sizeof(vanto_chan));
        if (!p)
            return false;
        c.chan = static_cast<vanto_chan *>(p);
        c.room = nchans;
    }
    for (int k = c.count; k < nchans; k++) {
        if (!vanto_chan_make(model, c.chan[k - 1]))
            return false;
        // Raised only once a channel is complete, so after a failure count covers no half-made
        // entry.
        c.count = k + 1;
    }
    return true;
}

void vanto_chans_set(const vanto_chans &c, const char *path, float value) {
    for (int k = 1; k < c.count; k++) {
        const PdUI *ui = c.chan[k - 1].controls;
        for (int i = 0; i < ui->count; i++) {
            const ui_elem_entry_t &e = ui->elements[i];
            if (e.label && e.value_ptr && std::strcmp(e.label, path) == 0)
                *e.value_ptr = value;
        }
    }
}

void vanto_chans_free(vanto_chans &c) {
    for (int k = 1; k < c.count; k++)
        vanto_chan_release(c.chan[k - 1]);
    // Count and room return to 1 with a null array, the state from which a later fit can allocate
    // anew.
    c.count = 1;
    if (c.chan)
        mem::release(c.chan);
    c.chan = nullptr;
    c.room = 1;
}

VANTO_END
