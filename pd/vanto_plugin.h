// What a plug-in built on the object layer gives it: one of these, to
// vanto_setup from the plug-in's own setup entry.
#pragma once

#include "util/build.h"

VANTO_BEGIN

class dsp;

// A number into an input that a Pd user's habit from another object
// sends, meaning something else here: seen where Pd hands the input as
// its number (0.54 on), when that number changes to another one than
// `normal` before it was ever `normal`. Then the console says the hint
// once per object.
struct vanto_habit {
    int input;        // the processor's input
    float normal;     // the number after which any other is normal use
    const char *hint; // one sentence a line
};

struct vanto_plugin {
    // The Pd class name.
    const char *name;
    // One sentence that says where a number for the processor goes: the
    // console adds it to a number at the left inlet and to a rate
    // argument far from Pd's.
    const char *hint;
    // A new processor, or null when none can be made.
    dsp *(*create)();
    // Whether the processor gives the same outputs when an output vector
    // is one of the same call's input vectors, because it reads each
    // sample's inputs before it writes that sample's outputs and reads no
    // earlier sample's inputs after. Without it, an outlet on an input's
    // vector gets the processor's outputs through a scratch buffer.
    bool in_place;
    // A habit to answer, or null.
    const vanto_habit *habit;
};

VANTO_END
