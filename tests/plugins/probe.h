// A processor for the object-layer tests: as many inputs as outputs, so
// that bypass passes signals through, and one control of every kind in
// nested boxes. Output c is input c × gain + bias. In Pd64, probes made
// while probe_offer_wide is on compute on double vectors too (dsp_wide),
// with the layer's own roundings: the bits of its staged blocks.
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
    // Calls on double vectors, and the vectors the last one read.
    int wide_computes = 0;
    const double *wide_in[2] = {nullptr, nullptr};

    probe();
    ~probe() override;
    int getNumInputs() override;
    int getNumOutputs() override;
    void buildUserInterface(UI *ui) override;
    void init(int sample_rate) override;
    void compute(int count, float **inputs, float **outputs) override;
    dsp_wide *wide() override;

  private:
    float out(float in) const { return in * gain + bias; }
    class doubles : public dsp_wide {
      public:
        explicit doubles(probe &p) : of(p) {}
        void compute(int count, double **inputs, double **outputs) override;

      private:
        // (Read in Pd64 builds only.)
        [[maybe_unused]] probe &of;
    };
    doubles twin{*this};
    [[maybe_unused]] bool offers;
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
// Whether probes created from now on offer their computation on double
// vectors (in Pd64; never in a 32-bit Pd, where it has no use).
void probe_offer_wide(int on);
}

VANTO_END
