#include "processor/tirovane.h"

#include <cmath>

#include "ui/UI.h"

namespace {

// The Windows build forms the phase product in another order and takes the
// sign of a NaN frequency as negative; both are part of its output.
#if defined(_WIN32)
constexpr bool windows_order = true;
#else
constexpr bool windows_order = false;
#endif

} // namespace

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
    clamped_rate = sample_rate <= 1 ? 1 : (sample_rate >= 192000 ? 192000 : sample_rate);
    inv_rate = 1.0f / static_cast<float>(clamped_rate);
    for (int i = 0; i < 2; i++) {
        phase_mag[i] = 0;
        held_freq[i] = 0;
        elapsed[i] = 0;
        phase[i] = 0;
    }
}

void tirovane::compute(int count, float **inputs, float **outputs) {
    // An empty block may come with no buffers at all: touch nothing.
    if (count <= 0)
        return;
    const float *freq = inputs[0];
    const float *reset = inputs[1];
    float *out = outputs[0];
    const float r = static_cast<float>(clamped_rate);
    for (int n = 0; n < count; n++) {
        const float f = freq[n];
        const float x = reset[n];
        phase_mag[0] = std::fabs(phase[1]);
        const bool hold = phase_mag[0] > phase_mag[1];
        held_freq[0] = hold ? held_freq[1] : f;
        // x == x is false for NaN, which counts as -1.
        const float enable = (x == x && x != -1.0f) ? 1.0f : 0.0f;
        const float w = held_freq[0] * enable;
        const float period = r / w;
        const float run = (w == w && w != 0.0f) ? 1.0f : 0.0f;
        elapsed[0] = std::fmod((elapsed[1] + 1.0f) * run, period);
        float sign;
        if constexpr (windows_order) {
            phase[0] = ((elapsed[0] * inv_rate) * held_freq[0]) * enable;
            sign = (w < 0.0f || w != w) ? 1.0f : 0.0f;
        } else {
            phase[0] = ((enable * inv_rate) * held_freq[0]) * elapsed[0];
            sign = w < 0.0f ? 1.0f : 0.0f;
        }
        out[n] = std::fmod(phase[1] + sign, 1.0f);
        phase_mag[1] = phase_mag[0];
        held_freq[1] = held_freq[0];
        elapsed[1] = elapsed[0];
        phase[1] = phase[0];
    }
}
