/*
 * Scales and shifts two signals by its controls, and counts the calls it gets so that tests can
 * watch the layer around it. File-wide settings steer it: the offer of double vectors is fixed
 * when a probe is constructed, while the layout is read each time controls are declared. The float
 * and the double compute share out() and the probe's fields, so either one sets last_count and
 * level. A second class does no signal work and only counts.
 */
#include "tests/plugins/probe.h"

#include <atomic>

#include "pd/vanto_wide.h"
#include "ui/UI.h"
#include "util/build.h"

VANTO_BEGIN

// Counted by hosts that make and free probes on several threads at once.
static std::atomic<int> live;
static int layout;
static bool offer_wide;

int probe_live(void) { return live; }
void probe_layout(int which) { layout = which; }
void probe_offer_wide(int on) { offer_wide = on != 0; }

probe::probe() : offers(offer_wide) { live++; }
probe::~probe() { live--; }

int probe::getNumInputs() { return 2; }
int probe::getNumOutputs() { return 2; }

void probe::buildUserInterface(UI *ui) {
    if (layout == 1) {
        ui->openVerticalBox("a");
        ui->addVerticalSlider("gain", &gain, 0.5f, 0, 1, 0.01f);
        ui->closeBox();
        ui->openVerticalBox("b");
        ui->addHorizontalSlider("gain", &pan, 0, -1, 1, 0.1f);
        ui->closeBox();
        ui->addCheckButton("active", &mute);
        ui->addButton("ghost", nullptr);
        return;
    }
    if (layout == 2) {
        ui->addButton("active", nullptr);
        return;
    }
    if (layout == 3) {
        ui->addNumEntry("float", &bias, 0, -10, 10, 1);
        return;
    }
    // Any layout value other than 1 to 3 ends up here.
    ui->openVerticalBox("voice");
    ui->addVerticalSlider("gain", &gain, 0.5f, 0, 1, 0.01f);
    ui->openHorizontalBox("Env");
    ui->addButton("gate", &gate);
    ui->closeBox();
    ui->addCheckButton("mute", &mute);
    ui->addHorizontalSlider("pan", &pan, 0, -1, 1, 0.1f);
    ui->addNumEntry("bias", &bias, 0, -10, 10, 0.5f);
    ui->closeBox();
    ui->openTabBox("meters");
    ui->addVerticalBargraph("level", &level, 0, 1);
    ui->addHorizontalBargraph("meter", &meter, -1, 1);
    ui->closeBox();
}

void probe::init(int sample_rate) {
    inits++;
    last_rate = sample_rate;
    gain = 0.5f;
    gate = mute = pan = bias = level = meter = 0;
}

void probe::compute(int count, float **inputs, float **outputs) {
    computes++;
    last_count = count;
    for (int j = 0; j < count; j++) {
        // Both inputs first: an output may share an input's memory.
        const float a = inputs[0][j], b = inputs[1][j];
        outputs[0][j] = out(a);
        outputs[1][j] = out(b);
    }
    // A block of 0 samples has no last output, so level then keeps its value.
    if (count > 0)
        level = outputs[0][count - 1];
}

#if PD_FLOATSIZE == 64
dsp_wide *probe::wide() { return offers ? &twin : nullptr; }

void probe::doubles::compute(int count, double **inputs, double **outputs) {
    // computes is left alone here, so the two counters tell which way a block went.
    of.wide_computes++;
    of.last_count = count;
    of.wide_in[0] = inputs[0];
    of.wide_in[1] = inputs[1];
    for (int j = 0; j < count; j++) {
        // Narrowed before out(), so the arithmetic is in float as in the other compute: gain 0.5
        // and bias 0.25 turn 1.0 into 0.75. Both inputs are read before outputs[0] is written, in
        // case they share memory.
        const float a = vanto_wide_narrow(inputs[0][j]), b = vanto_wide_narrow(inputs[1][j]);
        const float oa = of.out(a);
        outputs[0][j] = vanto_wide_widen(oa);
        outputs[1][j] = vanto_wide_widen(of.out(b));
        of.level = oa;
    }
}
#else
dsp_wide *probe::wide() { return nullptr; }

void probe::doubles::compute(int, double **, double **) {}
#endif

int hollow::getNumInputs() { return 0; }
int hollow::getNumOutputs() { return 0; }
void hollow::buildUserInterface(UI *) {}
void hollow::init(int) { inits++; }
void hollow::compute(int, float **, float **) { computes++; }

VANTO_END
