// The contract between the Pd object layer and a signal processor. The
// layer knows processors only through this interface.
#pragma once

#include "util/build.h"

VANTO_BEGIN

class UI;
class dsp_wide;

class dsp {
  public:
    virtual ~dsp();
    virtual int getNumInputs() = 0;
    virtual int getNumOutputs() = 0;
    virtual void buildUserInterface(UI *ui) = 0;
    virtual void init(int sample_rate) = 0;
    virtual void compute(int count, float **inputs, float **outputs) = 0;
    // Its computation on double vectors (below), where it has one; null
    // (the default) otherwise. Asked when processing is set up.
    virtual dsp_wide *wide();
};

// What a processor may offer a host whose vectors hold doubles (Pd64):
// compute() on them directly, with exactly the bits of rounding each
// input sample to float (in the current rounding mode, a subnormal result
// kept whatever the flush modes), computing in float, and widening each
// output to double (exactly, a subnormal kept). The host then needs no
// float copies of its vectors. An output may share an input's vector.
class dsp_wide {
  public:
    virtual ~dsp_wide();
    virtual void compute(int count, double **inputs, double **outputs) = 0;
};

VANTO_END
