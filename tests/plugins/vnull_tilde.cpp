// vnull~: the object layer around a processor without inputs and outputs.
#include "pd/vanto.h"
#include "tests/plugins/probe.h"
#include "util/mem.h"

const char vanto_name[] = "vnull~";
const char vanto_hint[] = "It takes no signals.";

dsp *vanto_create() { return mem::make<hollow>(); }

extern "C" void vnull_tilde_setup(void) { vanto_setup(); }
