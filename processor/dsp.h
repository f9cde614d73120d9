// The contract between the Pd object layer and a signal processor. The
// layer knows processors only through this interface.
#pragma once

#include "util/build.h"

VANTO_BEGIN

class UI;

class dsp {
  public:
    virtual ~dsp();
    virtual int getNumInputs() = 0;
    virtual int getNumOutputs() = 0;
    virtual void buildUserInterface(UI *ui) = 0;
    virtual void init(int sample_rate) = 0;
    virtual void compute(int count, float **inputs, float **outputs) = 0;
};

VANTO_END
