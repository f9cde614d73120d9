// The built plug-ins as the layer tests see them in the stand-in host.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pd/fade.h"
#include "pd/vanto.h"
#include "platform/cpu.h"
#include "tests/host/host.h"
#include "tests/processor/on_path.h"
#include "tests/support/fpenv.h"
#include "util/floatbits.h"

struct Plugin {
    const char *file;
    const char *setup;
    const char *cls;
    std::vector<host::Line> load_lines; // what its setup printed
    cpu::env_t env_after_load;          // with both flushes cleared before
};

// Each plug-in is loaded once per process, as Pd does; the first call
// loads all three.
Plugin &tirovane_plugin();
Plugin &vtest_plugin();
Plugin &vnull_plugin();

// The allocation controls of a test plug-in (see tests/support/fault_mem.h).
struct Faults {
    void (*arm)(int);
    int (*events)();
    int (*live)();
    void (*reset)();
    int (*probes)(); // processors alive
};
Faults faults(const Plugin &p);

inline t_vanto *vanto(t_object *ob) { return reinterpret_cast<t_vanto *>(ob); }

// A double's bit pattern and back, for exact comparisons of Pd64's samples.
using floatbits::dbits;
using floatbits::from_dbits;

// A sample of the host's vectors as the float the layer computed, and a
// float as the host's sample. Pd64's vectors are double and must hold
// floats widened: a double that is no float fails the test. Both are
// exact whatever modes are set.
#if PD_FLOATSIZE == 64
float as_float(t_sample v);
t_sample as_sample(float f);
#else
inline float as_float(t_sample v) { return v; }
inline t_sample as_sample(float f) { return f; }
#endif

// The paths of Pd64's stage conversions in a plug-in (pd/vanto_wide.h), as
// their numbers in paths::Path: 0 plain (SSE2 on x86-64), 1 AVX2's. A
// 32-bit Pd's build converts nothing: its one path 0 stands for that.
constexpr int wide_paths = PD_FLOATSIZE == 64 ? 2 : 1;
const char *wide_path_name(int path);
// Why the plug-in's path cannot be tested here, or "" where it can: a
// path this machine should run but the plug-in lacks is a failure too.
std::string wide_path_missing(const Plugin &p, int path);
// The paths that can be tested here, for a test to run on each.
std::vector<int> wide_paths_here(const Plugin &p);
// While alive, the plug-in converts by the given path (one it has), then
// by the one before (tests/processor/on_path.h).
class OnWidePath : public OnPath {
  public:
    OnWidePath(const Plugin &p, int path);
};
#if PD_FLOATSIZE == 64
// The path the plug-in took at load.
int wide_path_at_load(const Plugin &p);
#endif

// Pd64's layer makes one allocation more at creation (its staging
// records) and one more per chain (the stages, before the scratch
// buffers), for objects with signals.
constexpr int staging_allocations = PD_FLOATSIZE == 64 ? 1 : 0;

// The float vector through which the layer reads or writes signal k of
// the chain (inputs, then outputs), channel after channel: Pd's own, or
// in Pd64 the layer's stage of it.
float *layer_floats(const t_vanto *x, const host::Signals *sig, int k);

// Console lines that are errors.
std::vector<std::string> errors();

// Expects the inert object that a failed creation leaves: no processor,
// registry, label or vectors, the leftmost inlet only and no outlet.
void expect_inert(t_object *ob);

// One object alone in a chain.
struct Rig {
    t_object *ob;
    t_vanto *x;
    host::Signals *sig = nullptr;
    Rig(const char *cls, std::vector<t_atom> args, int n, float sr, bool alias = false)
        : ob(host::create(cls, args)), x(vanto(ob)) {
        host::clear();
        rebuild(n, sr, alias);
    }
    ~Rig() {
        host::dsp_begin();
        host::destroy(ob);
    }
    void rebuild(int n, float sr, bool alias = false) {
        host::dsp_begin();
        sig = host::dsp_object(ob, n, sr, alias);
    }
    t_sample *in(int i) { return sig->in(i); }
    t_sample *out(int i) { return sig->out(i); }
    // Starts a crossfade toward the given state, as "active" does.
    void switch_to(int active) { fade_switch_to(x->sw, active); }
};

// Loads the three plug-ins (once).
inline void load_all() {
    tirovane_plugin();
    vtest_plugin();
    vnull_plugin();
}
