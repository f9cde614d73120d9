// The block routine of the built tirovane~ plug-in, loaded into the
// stand-in host and called as Pd calls it, 64 samples at 44100 Hz:
// steady blocks, fading blocks (all blocks of whole fades, in turn) and
// bypassed ones (2 inputs, 1 output: silence), each with separate vectors and with the outlet on
// the reset inlet's vector, as Pd lays out an object whose reset inlet is unconnected. The kinds
// take turns in every round, so that a change of the machine's pace between rounds moves all of
// them alike; the ratios are taken within each round, then their median. Each block's own cost is
// also given net of the call: the same loop around a routine that returns at once. One JSON object.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pd/vanto.h"
#include "tests/host/host.h"

namespace {

using Clock = std::chrono::steady_clock;

// A block routine that does nothing: the cost of the call and the loop.
__attribute__((noinline)) t_int *nothing(t_int *w) {
    asm volatile("" ::: "memory");
    return w + 3;
}

// One object in a chain of its own, its inputs 441 Hz and 0.
class Object {
  public:
    Object(bool shared) {
        ob_ = host::create("tirovane~");
        x_ = reinterpret_cast<t_vanto *>(ob_);
        host::dsp_begin();
        host::Signals *sig = host::dsp_object_shared(ob_, 64, 44100, {}, {shared ? 1 : -1});
        for (int j = 0; j < 64; j++) {
            sig->in(0)[j] = 441.0f;
            sig->in(1)[j] = 0.0f;
        }
        const host::Routine &r = host::chain().at(0);
        w_.push_back(reinterpret_cast<t_int>(r.fn));
        w_.insert(w_.end(), r.args.begin(), r.args.end());
    }
    ~Object() {
        host::dsp_begin();
        host::destroy(ob_);
    }
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    t_vanto *x() { return x_; }
    t_int *w() { return w_.data(); }

  private:
    t_object *ob_ = nullptr;
    t_vanto *x_ = nullptr;
    std::vector<t_int> w_;
};

enum Kind { steady, fading_out, fading_in, mid_fade_out, mid_fade_in, bypassed, call, kinds };
const char *const names[kinds] = {"steady",      "fading_out", "fading_in", "mid_fade_out",
                                  "mid_fade_in", "bypassed",   "call"};

// Nanoseconds per block over count blocks, fade_left set before each:
// from first down to last, then from first again (a whole fade from
// fade_blocks to 1; 0 for the other kinds).
double time_blocks(t_perfroutine fn, t_int *w, t_vanto *x, int first, int last, int count) {
    int left = first;
    const auto start = Clock::now();
    for (int b = 0; b < count; b++) {
        x->sw.fade_left = left;
        fn(w);
        asm volatile("" ::: "memory");
        left = left > last ? left - 1 : first;
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 201;
    const int count = 4000; // blocks per kind and round, about 0.2 ms
    if (!host::load(TIROVANE_PLUGIN, "tirovane_tilde_setup")) {
        std::fprintf(stderr, "cannot load %s\n", TIROVANE_PLUGIN);
        return 1;
    }
    // Where the object and its vectors lie changes these times by up to a
    // tenth (cache sets, false dependencies between loads and stores 4 KiB
    // apart), so each kind is timed at several places in the heap, moved
    // by allocations made before the object, and the rounds of all pooled.
    const std::size_t pads[] = {0, 208, 464, 720, 1040, 1552, 2320, 3088};
    const int per_place = rounds / static_cast<int>(sizeof pads / sizeof pads[0]) + 1;
    std::printf("{");
    for (bool shared : {false, true}) {
        std::vector<double> ns[kinds], net_ratio[kinds], raw_ratio[kinds];
        for (std::size_t pad : pads) {
            std::vector<char> before(pad + 1, 1);
            Object o(shared);
            t_vanto *x = o.x();
            const auto fn = reinterpret_cast<t_perfroutine>(o.w()[0]);
            for (int r = -2; r < per_place; r++) { // two rounds of warming up
                double t[kinds];
                for (int k = 0; k < kinds; k++) {
                    const int kind = (k + r + 2) % kinds; // a different order each round
                    x->sw.active =
                        kind == steady || kind == fading_in || kind == mid_fade_in || kind == call;
                    // A whole fade, block after block, or the block in its middle.
                    int first = 0, last = 0;
                    if (kind == fading_out || kind == fading_in) {
                        first = x->sw.fade_blocks;
                        last = 1;
                    } else if (kind == mid_fade_out || kind == mid_fade_in) {
                        first = last = x->sw.fade_blocks / 2;
                    }
                    t[kind] =
                        time_blocks(kind == call ? nothing : fn, o.w(), x, first, last, count);
                }
                if (r < 0)
                    continue;
                for (int k = 0; k < kinds; k++) {
                    ns[k].push_back(t[k]);
                    raw_ratio[k].push_back(t[k] / t[steady]);
                    net_ratio[k].push_back((t[k] - t[call]) / (t[steady] - t[call]));
                }
            }
        }
        const std::string tag = shared ? "_shared" : "";
        for (int k = 0; k < kinds; k++) {
            std::printf(
                "%s\"%s%s\": {\"ns\": %.3f, \"per_steady\": %.4f, \"net_per_steady\": %.4f}",
                shared || k ? ", " : "", names[k], tag.c_str(), median(ns[k]), median(raw_ratio[k]),
                median(net_ratio[k]));
        }
    }
    std::printf(", \"rounds\": %d, \"places\": %d, \"blocks\": %d}\n",
                per_place * static_cast<int>(sizeof pads / sizeof pads[0]),
                static_cast<int>(sizeof pads / sizeof pads[0]), count);
    return 0;
}
