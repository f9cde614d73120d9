#include "processor/dsp.h"
#include "util/build.h"

VANTO_BEGIN

// Out of line, so that the interface's vtable and type record live here.
dsp::~dsp() {}

VANTO_END
