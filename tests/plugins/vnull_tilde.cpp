// vnull~: the object layer around a processor without inputs and outputs.
#include "pd/vanto.h"
#include "tests/plugins/probe.h"
#include "util/mem.h"

static dsp *vnull_create() { return mem::make<hollow>(); }

static const vanto_plugin vnull_plugin = {"vnull~", "It takes no signals.", vnull_create, false,
                                          nullptr};

extern "C" void vnull_tilde_setup(void) { vanto_setup(vnull_plugin); }
