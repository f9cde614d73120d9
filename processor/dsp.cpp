#include "processor/dsp.h"
#include "util/build.h"

VANTO_BEGIN

// Out of line, so that the interfaces' vtables and type records live here.
dsp::~dsp() {}

dsp_wide *dsp::wide() { return nullptr; }

dsp_wide::~dsp_wide() {}

VANTO_END
