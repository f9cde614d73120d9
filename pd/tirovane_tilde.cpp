// The tirovane~ plug-in: the object layer around the tirovane processor.
#include "pd/vanto.h"
#include "processor/tirovane.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

// Not static: a test runs the processor of the macOS arm64 slice alone,
// through this, under qemu.
dsp *tirovane_create() { return mem::make<tirovane>(); }

// The phasor reads each sample's inputs before it writes that sample's
// output, so its outlet may be an input's vector
// (TirovaneBlocks.OutputMayShareAnInputBuffer).
// [phasor~]'s right inlet sets the phase; here a number only lets the
// ramp run, unless it is -1: a number other than -1 before any -1 is
// that habit. (A 0 into an inlet that holds 0 is no change that the
// object could see.)
static const vanto_habit tirovane_reset_habit = {
    1, -1.0f,
    "the right inlet is a reset, not a phase as [phasor~]'s is.\n"
    "The ramp stays at 0 while it is -1; [-1, 0 0 1( into [vline~] resets it once "
    "(the help's [pd reset])."};

static const vanto_plugin tirovane_plugin = {"tirovane~",
                                             "The frequency goes into the middle inlet.",
                                             tirovane_create, true, &tirovane_reset_habit};

extern "C" void tirovane_tilde_setup(void) { vanto_setup(tirovane_plugin); }

VANTO_END
