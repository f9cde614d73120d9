// The channels of a multichannel chain beyond the first: each has a
// processor of its own, made by the plug-in like the first, so that the
// count of channels multiplies the processor's state and not its
// interface. Channels that a chain keeps keep their state; new ones start
// as a new processor does; ones a chain drops are released.
#pragma once

struct t_vanto;

// Gives the object nchans channels and room for their vectors (scratch
// entries of new room null). False when something could not be made:
// the object then keeps the channels it had room for, at most nchans.
bool vanto_chans_fit(t_vanto *x, int nchans);
// Sets the control of the given path in every channel after the first.
void vanto_chans_set(t_vanto *x, const char *path, float value);
// Releases every channel after the first.
void vanto_chans_free(t_vanto *x);
