// The compute benchmark for builds without Google Benchmark (the Windows
// one, run under wine): nanoseconds per block of 64, the median of rounds
// of about 0.1 s each, for the fast compute and the per-sample model. One
// JSON object per line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/inputs.h"
#include "processor/rule.h"
#include "processor/tirovane.h"

namespace {

using bench::Case;
using Clock = std::chrono::steady_clock;

template <class Step> double median_ns_per_block(Step step) {
    std::vector<double> rounds;
    for (int r = 0; r < 9; r++) {
        long n = 0;
        const auto start = Clock::now();
        double secs = 0;
        do {
            for (int i = 0; i < 256; i++)
                step();
            n += 256;
            secs = std::chrono::duration<double>(Clock::now() - start).count();
        } while (secs < 0.1);
        rounds.push_back(secs * 1e9 / static_cast<double>(n));
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

volatile float sink;

void run(const char *name, Case c) {
    const bench::Inputs in = bench::make_inputs(c);
    std::vector<float> out(bench::block);
    std::size_t at = 0;
    tirovane p;
    p.init(44100);
    const double fast = median_ns_per_block([&] {
        float *ins[2] = {const_cast<float *>(in.freq.data()) + at,
                         const_cast<float *>(in.reset.data()) + at};
        float *outs[1] = {out.data()};
        p.compute(bench::block, ins, outs);
        sink = out[bench::block - 1];
        at = (at + bench::block) % in.freq.size();
    });
    phasor::Rule m(44100);
    at = 0;
    const double base = median_ns_per_block([&] {
        for (int j = 0; j < bench::block; j++)
            out[j] = m.step(in.freq[at + j], in.reset[at + j]);
        sink = out[bench::block - 1];
        at = (at + bench::block) % in.freq.size();
    });
    std::printf("{\"name\": \"fast/%s\", \"ns_per_block\": %.2f}\n", name, fast);
    std::printf("{\"name\": \"baseline/%s\", \"ns_per_block\": %.2f}\n", name, base);
}

} // namespace

int main() {
    run("steady", Case::steady);
    run("changing", Case::changing);
    run("toggling", Case::toggling);
    return 0;
}
