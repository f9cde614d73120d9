// Held-frequency phasor: a ramp from 0 to 1 whose frequency (input 0, Hz)
// is taken in only when a new period begins; input 1 at exactly -1 holds
// the ramp at 0. The output is fixed bit for bit by 32-bit float
// arithmetic in the order of compute().
#pragma once

#include "processor/dsp.h"

class tirovane : public dsp {
  public:
    // Pairs: [0] is the sample being computed, [1] the sample before.
    float phase_mag[2] = {0, 0};
    float held_freq[2] = {0, 0};
    float elapsed[2] = {0, 0};
    float phase[2] = {0, 0};
    // The sign term that lifts a negative phase into 0..1, kept with the
    // phase it was computed with.
    float sign[2] = {0, 0};
    int given_rate = 0;
    int clamped_rate = 0;
    float inv_rate = 0;

    int getNumInputs() override;
    int getNumOutputs() override;
    void buildUserInterface(UI *ui) override;
    void init(int sample_rate) override;
    void compute(int count, float **inputs, float **outputs) override;

    virtual int getInputRate(int channel);
    virtual int getOutputRate(int channel);
    virtual void instanceInit(int sample_rate);
};
