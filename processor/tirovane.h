// Held-frequency phasor: a ramp from 0 to 1 whose frequency (input 0, Hz)
// is taken in only when a new period begins; input 1 at exactly -1 holds
// the ramp at 0. The output is fixed bit for bit by 32-bit float
// arithmetic in the order of the per-sample rule (processor/rule.h).
// It computes on double vectors too (dsp_wide, for Pd64): each input
// sample rounded to float exactly, the same float arithmetic, each output
// widened; both entries share the state, so blocks may take either.
#pragma once

#include <cstdint>

#include "processor/constants.h"
#include "processor/dsp.h"
#include "util/build.h"

VANTO_BEGIN

class tirovane : public dsp {
  public:
    // The fields of phasor::State (processor/state.h says what each
    // holds), each as a pair: [0] for the sample being computed, [1] for
    // the sample before. compute() works on a State from the [1]s and
    // leaves both elements with what its last sample left.
    float phase_mag[2] = {0, 0};
    float held_freq[2] = {0, 0};
    float elapsed[2] = {0, 0};
    float phase[2] = {0, 0};
    float sign[2] = {0, 0};
    int given_rate = 0;
    // given_rate, at least 1 (no upper limit).
    int clamped_rate = 0;
    float inv_rate = 0;

    int getNumInputs() override;
    int getNumOutputs() override;
    void buildUserInterface(UI *ui) override;
    void init(int sample_rate) override;
    void compute(int count, float **inputs, float **outputs) override;
    // The computation on double vectors, which wide() offers.
    dsp_wide *wide() override;
    void compute(int count, double **inputs, double **outputs);

    virtual int getInputRate(int channel);
    virtual int getOutputRate(int channel);
    virtual void instanceInit(int sample_rate);

  private:
    // Both entries' computation, on samples of type S.
    template <class S> inline void compute_samples(int count, S **inputs, S **outputs);

    // The constants of the frequency in force at the end of the last
    // block, and the rounding mode they were made under
    // (processor/rounding.h): the next block takes them where they still
    // hold (phasor::kept_holds), so that a steady frequency costs no
    // division per block. Not part of the state: any values of the fields
    // above are met by constants made anew.
    phasor::Constants kept_{};
    std::uint64_t kept_rounding_ = 0;

    // What wide() returns: the double entry of the processor it was asked
    // of, which wide() sets. A member, not a second base: a class of two
    // bases needs a C++ runtime name that the macOS link does not offer.
    // A copy of it is no one's until its processor's wide() is asked, and
    // assigning a processor keeps it the assigned one's.
    class Wide final : public dsp_wide {
      public:
        Wide() = default;
        Wide(const Wide &) : dsp_wide() {}
        Wide &operator=(const Wide &) { return *this; }
        void compute(int count, double **inputs, double **outputs) override;
        tirovane *owner = nullptr;
    } wide_;
};

VANTO_END
