#include "processor/tirovane.h"

#include "processor/runs.h"
#include "processor/step.h"
#include "ui/UI.h"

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

// Per sample n, with f and x the inputs and [1] the sample before:
//   phase_mag = |phase[1]|; hold = phase_mag > phase_mag[1];
//   held_freq = hold ? held_freq[1] : f; enable = (x a number, not -1);
//   w = held_freq * enable; period = rate / w; run = (w a number, not 0);
//   elapsed = fmodf((e + 1) * run, period), e = elapsed[1], or -1 where
//   that is NaN; phase = the product of the build; sign = (w < 0, or in
//   the Windows build also w NaN); but while the reset holds a NaN or
//   infinite held_freq, elapsed = phase = sign = +0 (the reset wins);
//   out = fmodf(phase[1] + sign[1], 1).
// This computes the same bits faster: constants per held frequency, fmodf
// only where its shortcuts do not apply, runs of four samples at a time
// where the count provably just rises, and the stopped state that
// repeats itself (processor/runs.h).
void tirovane::compute(int count, float **inputs, float **outputs) {
    // An empty block may come with no buffers at all: touch nothing.
    if (count <= 0)
        return;
    const float *freq = inputs[0];
    const float *reset = inputs[1];
    float *out = outputs[0];
    phasor::Constants k;
    k.rate = static_cast<float>(clamped_rate);
    k.inv = inv_rate;
    k.refill(held_freq[1]);
    phasor::Scalar st{phase_mag[1], elapsed[1], phase[1], sign[1]};
    int n = 0;
    for (;;) {
        // (Below 3 samples the scalar steps cost less than starting a run.)
        if (k.vec_ok && count - n >= 3) {
            n += phasor::run_rising(st, k, freq + n, reset + n, out + n, count - n);
            if (n == count)
                break;
        } else if (k.frozen && count - n >= 3) {
            n += phasor::run_still(st, k, freq + n, out + n, count - n);
            if (n == count)
                break;
        }
        // Both inputs are read before the output, which may share a buffer.
        const float f = freq[n], x = reset[n];
        out[n] = st.step(k, f, x);
        if (++n == count)
            break;
    }
    phase_mag[0] = phase_mag[1] = st.pm;
    held_freq[0] = held_freq[1] = k.hf;
    elapsed[0] = elapsed[1] = st.el;
    phase[0] = phase[1] = st.ph;
    sign[0] = sign[1] = st.sg;
}
