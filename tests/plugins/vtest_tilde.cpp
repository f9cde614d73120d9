// vtest~: the object layer around the probe processor.
#include "pd/vanto.h"
#include "tests/plugins/probe.h"
#include "util/build.h"
#include "util/mem.h"

VANTO_BEGIN

static dsp *vtest_create() { return mem::make<probe>(); }

static const vanto_plugin vtest_plugin = {
    "vtest~", "Its signals go into the middle and the right inlet.", vtest_create, false, nullptr};

// Hands over vtest_create rather than a probe: each call of it makes a new one, which takes the
// offer standing then.
extern "C" void vtest_tilde_setup(void) { vanto_setup(vtest_plugin); }

VANTO_END
