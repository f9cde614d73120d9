// A processor for the object-layer tests: as many inputs as outputs, so
// that bypass passes signals through, and one control of every kind in
// nested boxes. Output c is input c × gain + bias.
#pragma once

#include "processor/dsp.h"
#include "util/build.h"

VANTO_BEGIN

class probe : public dsp {
  public:
    float gain = 0, gate = 0, mute = 0, pan = 0, bias = 0, level = 0, meter = 0;
    int inits = 0;      // init calls
    int last_rate = 0;  // rate of the last init
    int computes = 0;   // compute calls
    int last_count = 0; // count of the last compute

    probe();
    ~probe() override;
    int getNumInputs() override;
    int getNumOutputs() override;
    void buildUserInterface(UI *ui) override;
    void init(int sample_rate) override;
    void compute(int count, float **inputs, float **outputs) override;
};

// A processor with neither inputs nor outputs nor controls.
class hollow : public dsp {
  public:
    int inits = 0;
    int computes = 0;

    int getNumInputs() override;
    int getNumOutputs() override;
    void buildUserInterface(UI *ui) override;
    void init(int sample_rate) override;
    void compute(int count, float **inputs, float **outputs) override;
};

extern "C" {
// Processors alive in the plug-in that holds them.
int probe_live(void);
// The controls that probes created from now on declare: 0 the usual set,
// 1 two controls ending in "gain", one named "active" and one without a
// variable, 2 only a control named "active" without a variable, 3 only a
// number entry named "float".
void probe_layout(int layout);
}

VANTO_END
