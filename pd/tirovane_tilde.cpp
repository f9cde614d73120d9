// The tirovane~ plug-in: the object layer around the tirovane processor.
#include "pd/vanto.h"
#include "processor/tirovane.h"
#include "util/mem.h"

const char vanto_name[] = "tirovane~";
const char vanto_hint[] = "The frequency goes into the middle inlet.";

dsp *vanto_create() { return mem::make<tirovane>(); }

// The phasor reads each sample's inputs before it writes that sample's
// output, so its outlet may be an input's vector
// (TirovaneBlocks.OutputMayShareAnInputBuffer).
extern "C" void tirovane_tilde_setup(void) { vanto_setup(true); }
