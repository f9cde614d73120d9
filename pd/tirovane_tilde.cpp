// The tirovane~ plug-in: the object layer around the tirovane processor.
#include "pd/vanto.h"
#include "processor/tirovane.h"
#include "util/mem.h"

const char vanto_name[] = "tirovane~";
const char vanto_hint[] = "The frequency goes into the middle inlet.";

dsp *vanto_create() { return mem::make<tirovane>(); }

extern "C" void tirovane_tilde_setup(void) { vanto_setup(); }
