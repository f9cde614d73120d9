// tirovane::compute against the plain per-sample rule
// (processor/rule.h: the C library's fmodf on every sample), blocks of 64;
// and its two entries, on float vectors and on double ones (Pd64's),
// in blocks of 64 and 1024. For instructions per block, run one of them
// under callgrind with --toggle-collect='tirovane::compute(int, float*'
// (or double*) and divide by the calls of that function.
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/inputs.h"
#include "processor/rule.h"
#include "processor/tirovane.h"
#include "tests/support/fpenv.h"

namespace {

using bench::Case;

// With layer_modes, the modes the object layer sets for every block on
// Linux: results and operands flushed, the rounding left as it is.

void fast(benchmark::State &state, Case c, bool layer_modes) {
    // Built before the timed loop, so generating the samples costs nothing in the result. The
    // generator's seed is fixed, so fast and baseline get identical samples for the same case.
    const bench::Inputs in = bench::make_inputs(c);
    std::vector<float> out(bench::block);
    // Filled only with layer_modes, and held until the function returns, so the modes cover the
    // whole timed loop.
    std::optional<fpenv::Modes> modes;
    if (layer_modes)
        modes.emplace(fpenv::both, fpenv::both);
    tirovane p;
    p.init(44100);
    std::size_t at = 0;
    for (auto _ : state) {
        float *ins[2] = {const_cast<float *>(in.freq.data()) + at,
                         const_cast<float *>(in.reset.data()) + at};
        float *outs[1] = {out.data()};
        p.compute(bench::block, ins, outs);
        // The output is never read here; this and the clobber below make the compiler treat it as
        // used, so the stores can't be dropped.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        // The 65536 samples are a whole number of blocks (1024), so a block never runs past the
        // end: from 65472 the next offset is 65536 % 65536 = 0.
        at = (at + bench::block) % in.freq.size();
    }
    state.SetItemsProcessed(state.iterations() * bench::block);
}

void baseline(benchmark::State &state, Case c, bool layer_modes) {
    const bench::Inputs in = bench::make_inputs(c);
    std::vector<float> out(bench::block);
    std::optional<fpenv::Modes> modes;
    if (layer_modes)
        modes.emplace(fpenv::both, fpenv::both);
    // Made once outside the loop, so each block continues from the state the previous one left.
    phasor::Rule m(44100);
    std::size_t at = 0;
    for (auto _ : state) {
        for (int j = 0; j < bench::block; j++)
            out[j] = m.step(in.freq[at + j], in.reset[at + j]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        at = (at + bench::block) % in.freq.size();
    }
    // Counts samples, not blocks, so the reported rate is samples per second.
    state.SetItemsProcessed(state.iterations() * bench::block);
}

// One entry of the processor in blocks of `block` samples: the float
// one, or the double one (S double), the inputs those of the case, or
// with a steady frequency of its own where `steady` is not 0.
template <class S> void entry(benchmark::State &state, Case c, int block, float steady) {
    bench::Inputs in = bench::make_inputs(c);
    if (steady != 0)
        in.freq.assign(in.freq.size(), steady);
    const std::vector<S> freq(in.freq.begin(), in.freq.end()),
        reset(in.reset.begin(), in.reset.end());
    std::vector<S> out(static_cast<std::size_t>(block));
    tirovane p;
    p.init(44100);
    std::size_t at = 0;
    for (auto _ : state) {
        S *ins[2] = {const_cast<S *>(freq.data()) + at, const_cast<S *>(reset.data()) + at};
        S *outs[1] = {out.data()};
        if constexpr (sizeof(S) == sizeof(float))
            p.compute(block, ins, outs);
        else
            p.wide()->compute(block, ins, outs);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        at = (at + static_cast<std::size_t>(block)) % freq.size();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void float_entry(benchmark::State &state, Case c, int block, float steady) {
    entry<float>(state, c, block, steady);
}

void wide_entry(benchmark::State &state, Case c, int block, float steady) {
    entry<double>(state, c, block, steady);
}

BENCHMARK_CAPTURE(fast, steady, Case::steady, false);
BENCHMARK_CAPTURE(baseline, steady, Case::steady, false);
BENCHMARK_CAPTURE(fast, changing, Case::changing, false);
BENCHMARK_CAPTURE(baseline, changing, Case::changing, false);
BENCHMARK_CAPTURE(fast, toggling, Case::toggling, false);
BENCHMARK_CAPTURE(baseline, toggling, Case::toggling, false);
// Under flush-to-zero and denormals-are-zero, as in the plug-in.
BENCHMARK_CAPTURE(fast, denormal_off, Case::denormal_off, true);
BENCHMARK_CAPTURE(fast, denormal_freq, Case::denormal_freq, true);
BENCHMARK_CAPTURE(fast, denormal_reset, Case::denormal_reset, true);
BENCHMARK_CAPTURE(fast, denormal_both, Case::denormal_both, true);
BENCHMARK_CAPTURE(baseline, denormal_off, Case::denormal_off, true);
BENCHMARK_CAPTURE(baseline, denormal_both, Case::denormal_both, true);

// The entries: float and wide, steady (441 Hz, where every wrap lands on
// a count of 0, and 440 Hz) and a new frequency every sample.
#define ENTRIES(name, c, steady)                                                                   \
    BENCHMARK_CAPTURE(float_entry, name##_64, c, 64, steady);                                      \
    BENCHMARK_CAPTURE(wide_entry, name##_64, c, 64, steady);                                       \
    BENCHMARK_CAPTURE(float_entry, name##_1024, c, 1024, steady);                                  \
    BENCHMARK_CAPTURE(wide_entry, name##_1024, c, 1024, steady)
ENTRIES(steady, Case::steady, 0.0f);
ENTRIES(steady440, Case::steady, 440.0f);
ENTRIES(changing, Case::changing, 0.0f);

} // namespace

BENCHMARK_MAIN();
