// The block routine of the built tirovane~ plug-in, loaded into the
// stand-in host and called as Pd calls it, 64 samples at 44100 Hz: steady
// blocks, fading blocks and bypassed ones (2 inputs, 1 output: silence).
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "pd/vanto.h"
#include "tests/host/host.h"

namespace {

// One object in a chain of its own, its inputs 441 Hz and 0.
class Object {
  public:
    // With shared, the output has the reset input's vector, as Pd lays
    // out an object whose reset inlet is unconnected.
    explicit Object(bool shared) {
        static const bool loaded = host::load(TIROVANE_PLUGIN, "tirovane_tilde_setup");
        if (!loaded)
            return;
        ob_ = host::create("tirovane~");
        x_ = reinterpret_cast<t_vanto *>(ob_);
        host::dsp_begin();
        host::Signals *sig = host::dsp_object(ob_, 64, 44100);
        for (int j = 0; j < 64; j++) {
            sig->in(0)[j] = 441.0f;
            sig->in(1)[j] = 0.0f;
        }
        if (shared)
            x_->out_vecs[0] = x_->in_vecs[1];
        const host::Routine &r = host::chain().at(0);
        w_.push_back(reinterpret_cast<t_int>(r.fn));
        w_.insert(w_.end(), r.args.begin(), r.args.end());
    }
    ~Object() {
        host::dsp_begin();
        if (ob_)
            host::destroy(ob_);
    }
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    bool ok() const { return ob_ != nullptr; }
    t_vanto *x() { return x_; }
    void block() { reinterpret_cast<t_perfroutine>(w_[0])(w_.data()); }

  private:
    t_object *ob_ = nullptr;
    t_vanto *x_ = nullptr;
    std::vector<t_int> w_;
};

enum class Kind { steady, fading_out, fading_in, bypassed };

void blocks(benchmark::State &state, Kind kind, bool shared) {
    Object o(shared);
    if (!o.ok()) {
        state.SkipWithError("cannot load " TIROVANE_PLUGIN);
        return;
    }
    t_vanto *x = o.x();
    x->active = kind == Kind::steady || kind == Kind::fading_in;
    const int left = kind == Kind::fading_out || kind == Kind::fading_in ? x->fade_blocks / 2 : 0;
    for (auto _ : state) {
        // Mid-fade every block.
        x->fade_left = left;
        o.block();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

BENCHMARK_CAPTURE(blocks, steady, Kind::steady, false);
BENCHMARK_CAPTURE(blocks, fading_out, Kind::fading_out, false);
BENCHMARK_CAPTURE(blocks, fading_in, Kind::fading_in, false);
BENCHMARK_CAPTURE(blocks, bypassed, Kind::bypassed, false);
BENCHMARK_CAPTURE(blocks, steady_shared, Kind::steady, true);
BENCHMARK_CAPTURE(blocks, fading_out_shared, Kind::fading_out, true);
BENCHMARK_CAPTURE(blocks, fading_in_shared, Kind::fading_in, true);
BENCHMARK_CAPTURE(blocks, bypassed_shared, Kind::bypassed, true);

} // namespace

BENCHMARK_MAIN();
