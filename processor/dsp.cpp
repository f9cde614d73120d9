#include "processor/dsp.h"

// Out of line, so that the interface's vtable and type record live here.
dsp::~dsp() {}
