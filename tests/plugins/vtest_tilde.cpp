// vtest~: the object layer around the probe processor.
#include "pd/vanto.h"
#include "tests/plugins/probe.h"
#include "util/mem.h"

const char vanto_name[] = "vtest~";
const char vanto_hint[] = "Its signals go into the middle and the right inlet.";

dsp *vanto_create() { return mem::make<probe>(); }

extern "C" void vtest_tilde_setup(void) { vanto_setup(); }
