// The channels of a multichannel chain beyond the first: each has a
// processor of its own, made by the plug-in like the first, so that the
// count of channels multiplies the processor's state and not its
// interface. Channels that a chain keeps keep their state; new ones start
// as a new processor does; ones a chain drops are released.
#pragma once

#include "util/build.h"

VANTO_BEGIN

class dsp;
class PdUI;
struct vanto_plugin;

// A channel beyond the first: its processor, and the registry through
// which its controls follow the first's.
struct vanto_chan {
    dsp *processor;
    PdUI *controls;
};

struct vanto_chans {
    int count;        // channels of the chain, the first included
    int room;         // entries that chan has room for, plus one
    vanto_chan *chan; // count - 1 channels after the first, or null
};

// What a new channel is made like: the plug-in's processor, the object's
// instance name (or null), rate and first channel's registry.
struct vanto_chan_model {
    const vanto_plugin *plugin;
    const char *name;
    int rate;
    const PdUI *first;
};

// Gives the chain nchans channels. False when something could not be
// made: then it keeps the channels it could make, at most nchans.
bool vanto_chans_fit(vanto_chans &c, int nchans, const vanto_chan_model &model);
// Sets the control of the given path in every channel after the first.
void vanto_chans_set(const vanto_chans &c, const char *path, float value);
// Releases every channel after the first.
void vanto_chans_free(vanto_chans &c);

VANTO_END
