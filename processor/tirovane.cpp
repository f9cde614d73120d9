#include "processor/tirovane.h"

#include <cstdint>
#include <new>

#include "processor/rounding.h"
#include "processor/runs_path.h"
#include "processor/samples.h"
#include "processor/step.h"
#include "ui/UI.h"
#include "util/build.h"

VANTO_BEGIN

int tirovane::getNumInputs() { return 2; }

int tirovane::getNumOutputs() { return 1; }

int tirovane::getInputRate(int channel) { return (channel == 0 || channel == 1) ? 1 : -1; }

int tirovane::getOutputRate(int channel) { return channel == 0 ? 1 : -1; }

void tirovane::buildUserInterface(UI *ui) {
    ui->openVerticalBox("tirovane");
    ui->closeBox();
}

void tirovane::init(int sample_rate) { instanceInit(sample_rate); }

void tirovane::instanceInit(int sample_rate) {
    given_rate = sample_rate;
    // No upper limit: an oversampled subpatch runs at several times 192 kHz.
    clamped_rate = sample_rate <= 1 ? 1 : sample_rate;
    inv_rate = 1.0f / static_cast<float>(clamped_rate);
    for (int i = 0; i < 2; i++) {
        phase_mag[i] = 0;
        held_freq[i] = 0;
        elapsed[i] = 0;
        phase[i] = 0;
        sign[i] = 0;
    }
}

// The per-sample rule is phasor::Rule (processor/rule.h). This computes
// the same bits faster: constants per held frequency (kept from block to
// block), fmodf only where
// its shortcuts do not apply, runs of four samples at a time where the
// count provably just rises, and the stopped state that repeats itself
// (processor/runs.h, on the path of processor/runs_path.h). On doubles
// the same, each sample rounded to float where it is read and widened
// where it is written (processor/samples.h).
// (Inlined into each entry, so that the float one is the whole body.)
template <class S>
inline __attribute__((always_inline)) void tirovane::compute_samples(int count, S **inputs,
                                                                     S **outputs) {
    // An empty block may come with no buffers at all: touch nothing.
    if (count <= 0)
        return;
    const S *freq = inputs[0];
    const S *reset = inputs[1];
    S *out = outputs[0];
    phasor::State st{phase_mag[1], held_freq[1], elapsed[1], phase[1], sign[1]};
    const phasor::Rate rate{static_cast<float>(clamped_rate), inv_rate};
    const std::uint64_t rounding = phasor::rounding_key();
    if (!phasor::kept_holds(kept_, kept_rounding_, st.held_freq, rate, rounding))
        new (&kept_) phasor::Constants(phasor::constants_of(st.held_freq, rate));
    kept_rounding_ = rounding;
    phasor::InForce in_force(kept_);
    int n = 0;
    for (;;) {
        const phasor::Constants &k = in_force.constants();
        // (Below 3 samples the scalar steps cost less than starting a run.)
        if (k.rising_ok && count - n >= 3) {
            n += phasor::run_rising(st, in_force, freq + n, reset + n, out + n, count - n);
            if (n == count)
                break;
        } else if (k.still_ok && count - n >= 3) {
            n += phasor::run_still(st, freq + n, out + n, count - n);
            if (floatbits::bits(st.held_freq) != floatbits::bits(k.held_freq))
                in_force.take(st.held_freq);
            if (n == count)
                break;
        }
        // Both inputs are read before the output, which may share a buffer.
        const float f = phasor::taken(freq[n]), x = phasor::taken(reset[n]);
        out[n] = phasor::given<S>(phasor::step(st, in_force, f, x));
        if (++n == count)
            break;
    }
    // Between blocks both elements of each pair hold what the last sample
    // left.
    phase_mag[0] = phase_mag[1] = st.phase_mag;
    held_freq[0] = held_freq[1] = st.held_freq;
    elapsed[0] = elapsed[1] = st.elapsed;
    phase[0] = phase[1] = st.phase;
    sign[0] = sign[1] = st.sign;
}

void tirovane::compute(int count, float **inputs, float **outputs) {
    compute_samples(count, inputs, outputs);
}

dsp_wide *tirovane::wide() {
    wide_.owner = this;
    return &wide_;
}

void tirovane::compute(int count, double **inputs, double **outputs) {
    compute_samples(count, inputs, outputs);
}

void tirovane::Wide::compute(int count, double **inputs, double **outputs) {
    owner->compute(count, inputs, outputs);
}

VANTO_END
