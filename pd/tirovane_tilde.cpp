// The tirovane~ plug-in: the object layer around the tirovane processor.
#include "pd/vanto.h"
#include "processor/tirovane.h"
#include "util/mem.h"

static dsp *tirovane_create() { return mem::make<tirovane>(); }

// The phasor reads each sample's inputs before it writes that sample's
// output, so its outlet may be an input's vector
// (TirovaneBlocks.OutputMayShareAnInputBuffer).
static const vanto_plugin tirovane_plugin = {
    "tirovane~", "The frequency goes into the middle inlet.", tirovane_create, true};

extern "C" void tirovane_tilde_setup(void) { vanto_setup(tirovane_plugin); }
