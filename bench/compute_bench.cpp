// tirovane::compute against the plain per-sample rule
// (processor/rule.h: the C library's fmodf on every sample), blocks of 64.
#include <optional>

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

} // namespace

BENCHMARK_MAIN();
