// The processor's double entry (dsp_wide) on random blocks against the
// float entry of a twin on the same inputs rounded exactly
// (convert::narrow_exact), its outputs widened exactly: every output's
// pattern and both states must agree after every block. The bytes choose
// the rate, then per block: its size, the floating-point modes, the entry
// (the float one now and then, as the layer takes it while fading), an
// output on an input's vector or not, and each sample.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/exact.h"
#include "processor/tirovane.h"
#include "tests/fuzz/input.h"
#include "tests/support/fpenv.h"

namespace {

[[noreturn]] void fail(const char *what, int i) {
    std::fprintf(stderr, "wide fuzz: %s at %d\n", what, i);
    std::abort();
}

std::uint64_t dbits(double v) { return __builtin_bit_cast(std::uint64_t, v); }

// Values where the conversions and the runs have edges; any pattern else.
const double values[] = {0.0,       -0.0,         441.0,          440.0,          -2205.0,
                         44100.0,   -1.0,         -1.0 - 0x1p-40, -1.0 + 0x1p-40, -1.0 - 0x1p-24,
                         0x1p-1074, -0x1.8p-1050, 0x1p-150,       -0x1.8p-149,    0x1.ffffffp-127,
                         0x1p-126,  1e300,        4410.0,         5512.5,         0.001};

double sample(Input &in) {
    switch (in.pick(4)) {
    case 0: {
        std::uint64_t v = in.u32();
        v |= static_cast<std::uint64_t>(in.u32()) << 32;
        return __builtin_bit_cast(double, v);
    }
    case 1:
        return static_cast<double>(in.bits());
    default:
        return in.from(values);
    }
}

bool same_state(const tirovane &a, const tirovane &b) {
    const float *fa[] = {a.phase_mag, a.held_freq, a.elapsed, a.phase, a.sign};
    const float *fb[] = {b.phase_mag, b.held_freq, b.elapsed, b.phase, b.sign};
    for (int k = 0; k < 5; k++)
        if (std::memcmp(fa[k], fb[k], 2 * sizeof(float)) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    static const int rates[] = {44100, 48000, 1, 7, 0, 192000};
    const int rate = in.from(rates);
    tirovane p, ref;
    p.init(rate);
    ref.init(rate);
    const std::vector<cpu::env_t> modes = [] {
        std::vector<cpu::env_t> m;
        for (cpu::env_t flushes : fpenv::flush_settings())
            for (cpu::env_t rounding : fpenv::roundings)
                m.push_back(flushes | rounding);
        return m;
    }();
    while (in.more()) {
        const int count = static_cast<int>(in.pick(70));
        const cpu::env_t mode = modes[in.pick(static_cast<unsigned>(modes.size()))];
        const unsigned how = in.byte();
        const bool float_entry = how % 5 == 0;
        const unsigned share = (how / 5) % 3;
        // A sample, and runs of it.
        std::vector<double> f(static_cast<std::size_t>(count)), x(f.size()), y(f.size());
        for (int i = 0; i < count;) {
            const double fv = sample(in), xv = in.pick(2) ? 0.0 : sample(in);
            for (int n = 1 + static_cast<int>(in.pick(16)); n > 0 && i < count; n--, i++) {
                f[i] = fv;
                x[i] = xv;
            }
        }
        fpenv::Modes block_modes(mode);
        std::vector<float> rf(f.size()), rx(f.size()), ry(f.size());
        for (int i = 0; i < count; i++) {
            rf[i] = convert::narrow_exact(f[i]);
            rx[i] = convert::narrow_exact(x[i]);
        }
        float *rins[2] = {rf.data(), rx.data()};
        float *routs[1] = {ry.data()};
        ref.compute(count, rins, routs);
        double *ins[2] = {f.data(), x.data()};
        double *outs[1] = {share == 1 ? f.data() : share == 2 ? x.data() : y.data()};
        if (float_entry) {
            std::vector<float> sf(rf), sx(rx), sy(f.size());
            float *fins[2] = {sf.data(), sx.data()};
            float *fouts[1] = {sy.data()};
            p.compute(count, fins, fouts);
            for (int i = 0; i < count; i++)
                outs[0][i] = convert::widen_exact(sy[i]);
        } else {
            p.wide()->compute(count, ins, outs);
        }
        for (int i = 0; i < count; i++)
            if (dbits(outs[0][i]) != dbits(convert::widen_exact(ry[i])))
                fail("an output differs", i);
        if (!same_state(p, ref))
            fail("the states differ", count);
    }
    return 0;
}
