#include "tests/layer/plugins.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "util/floatbits.h"

namespace {

// The accessors below pick entries by position, so this order must match their indices 0, 1 and 2.
Plugin plugins[] = {
    {TIROVANE_PLUGIN, "tirovane_tilde_setup", "tirovane~", {}, 0},
    {VTEST_PLUGIN, "vtest_tilde_setup", "vtest~", {}, 0},
    {VNULL_PLUGIN, "vnull_tilde_setup", "vnull~", {}, 0},
};

Plugin &loaded(int i) {
    static bool done = false;
    if (!done) {
        // Set before the loop, so a plug-in that fails to load is reported once and not tried
        // again by later calls.
        done = true;
        for (Plugin &p : plugins) {
            // Emptied before each load, so that load_lines holds the lines of this plug-in alone.
            host::clear();
            // Cleared, not restored: what the load sets stays, as in Pd.
            cpu::env_set(cpu::env_get() & ~fpenv::both);
            if (!host::load(p.file, p.setup))
                ADD_FAILURE() << "cannot load " << p.file;
            p.env_after_load = cpu::env_get();
            p.load_lines = host::console();
        }
        host::clear();
    }
    return plugins[i];
}

template <class F> F lookup(const Plugin &p, const char *name) {
    // A missing symbol fails the test but still returns a null pointer, so callers must check
    // before calling it.
    void *sym = host::symbol(p.file, name);
    if (!sym)
        ADD_FAILURE() << name << " missing in " << p.file;
    return reinterpret_cast<F>(sym);
}

} // namespace

Plugin &tirovane_plugin() { return loaded(0); }
Plugin &vtest_plugin() { return loaded(1); }
Plugin &vnull_plugin() { return loaded(2); }

Faults faults(const Plugin &p) {
    return {lookup<void (*)(int)>(p, "fault_arm"), lookup<int (*)()>(p, "fault_events"),
            lookup<int (*)()>(p, "fault_live"), lookup<void (*)()>(p, "fault_reset"),
            lookup<int (*)()>(p, "probe_live")};
}

std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const host::Line &l : host::console())
        if (l.error)
            out.push_back(l.text);
    return out;
}

void expect_inert(t_object *ob) {
    const t_vanto *x = vanto(ob);
    EXPECT_EQ(x->processor, nullptr);
    EXPECT_EQ(x->controls, nullptr);
    EXPECT_EQ(x->label, nullptr);
    EXPECT_EQ(x->inputs, nullptr);
    EXPECT_EQ(x->in_vecs, nullptr);
    EXPECT_EQ(x->out_vecs, nullptr);
    EXPECT_EQ(x->scratch, nullptr);
    const host::Object *o = host::object(ob);
    EXPECT_EQ(o->inlets.size(), 1u) << "only the leftmost inlet";
    EXPECT_TRUE(o->outlets.empty());
}

#if PD_FLOATSIZE == 64
// The conversions on bit patterns: a compiler may move floating-point
// conversions across a change of the modes, integer steps it cannot.
namespace {

// A float's pattern widened, as the hardware widens without flushes: a
// NaN keeps its payload and comes quiet.
std::uint64_t widen(std::uint32_t f) {
    const std::uint64_t sign = static_cast<std::uint64_t>(f >> 31) << 63;
    const std::uint32_t e = (f >> 23) & 0xff;
    std::uint64_t m = f & 0x7fffff;
    // A NaN gets the quiet bit, 0x7f800001 becoming 0x7ff8000020000000; infinity must not, or it
    // would turn into a NaN.
    if (e == 0xff)
        return sign | 0x7ffull << 52 | m << 29 | (m ? 1ull << 51 : 0);
    if (e == 0 && m == 0)
        return sign;
    std::int64_t de = static_cast<std::int64_t>(e) - 127 + 1023;
    if (e == 0) {
        // Subnormal: normalised, the exponent lowered by each shift.
        de = 1 - 127 + 1023;
        // Ends because m is not zero here. For the pattern 1, 23 shifts take de from 897 to 874,
        // which gives 0x36a0000000000000, or 2^-149.
        while (!(m & 0x800000)) {
            m <<= 1;
            de--;
        }
        m &= 0x7fffff;
    }
    return sign | static_cast<std::uint64_t>(de) << 52 | m << 29;
}

// The float whose widening a double is, if any: the candidate by
// truncation, which the caller checks by widening it back.
std::uint32_t narrow(std::uint64_t d) {
    const auto sign = static_cast<std::uint32_t>(d >> 63) << 31;
    const auto e = static_cast<std::int64_t>((d >> 52) & 0x7ff) - 1023;
    const std::uint64_t m = d & 0xfffffffffffffull;
    if (e == 1024)
        return sign | 0x7f800000u | static_cast<std::uint32_t>(m >> 29);
    if (e >= -126 && e <= 127)
        return sign | static_cast<std::uint32_t>(e + 127) << 23 |
               static_cast<std::uint32_t>(m >> 29);
    // A float subnormal has no implicit bit, so it is made explicit and shifted into place: by 30
    // for e = -127, by 52 for e = -149, which leaves 1.
    if (e >= -149 && e < -126)
        return sign | static_cast<std::uint32_t>((m | 1ull << 52) >> (29 - 126 - e));
    // Right only for zeros; any other value out of range also lands here and fails when widened
    // back.
    return sign;
}

} // namespace

float as_float(t_sample v) {
    const std::uint32_t f = narrow(dbits(v));
    // Compared as patterns, so -0 and NaN payloads count; a signalling NaN fails too, since
    // widening makes it quiet.
    if (widen(f) != dbits(v))
        ADD_FAILURE() << "the sample " << v << " is no float";
    return floatbits::from_bits(f);
}

t_sample as_sample(float f) { return from_dbits(widen(floatbits::bits(f))); }
#endif

float *layer_floats(const t_vanto *x, const host::Signals *sig, int k) {
#if PD_FLOATSIZE == 64
    (void)sig;
    return x->wide.sig[k].stage;
#else
    (void)x;
    // Signal k lies at index 1 + k, so input 0 is at 1.
    return sig->vec[static_cast<std::size_t>(1 + k)];
#endif
}

const char *wide_path_name(int path) { return paths::name(static_cast<paths::Path>(path)); }

#if PD_FLOATSIZE == 64
namespace {

TakePath wide_take(const Plugin &p) { return lookup<TakePath>(p, "vanto_wide_take"); }

// The path the plug-in takes when asked for path, leaving it as it was.
int wide_path_taken(const Plugin &p, int path) {
    const TakePath take = wide_take(p);
    if (!take)
        return -1;
    // Taking a path returns the one before, so the second call both restores the old path and
    // tells which one the first call really set. A refused request shows as a different number.
    const paths::Path before = take(static_cast<paths::Path>(path));
    return static_cast<int>(take(before));
}

} // namespace

std::string wide_path_missing(const Plugin &p, int path) {
    const bool has = wide_path_taken(p, path) == path;
    if (path == 0) {
        EXPECT_TRUE(has) << "the plain path runs everywhere";
        return has ? "" : "no plain path";
    }
    // The order matters: a path not built, or not runnable here, must also not be taken, and only
    // after both checks does its absence count as a failure.
    if (!paths::built(paths::Path::vex)) {
        EXPECT_FALSE(has) << "AVX2 path taken off x86-64";
        return "this build has no AVX2 path (built for x86-64 only)";
    }
    if (!paths::runs(paths::Path::vex)) {
        EXPECT_FALSE(has) << "AVX2 path taken without AVX2";
        return "the AVX2 path could not be tested: this processor lacks AVX2";
    }
    EXPECT_TRUE(has) << "an x86-64 plug-in has the AVX2 path";
    return has ? "" : "the plug-in lacks its AVX2 path";
}

OnWidePath::OnWidePath(const Plugin &p, int path)
    : OnPath(wide_take(p), static_cast<paths::Path>(path)) {}

int wide_path_at_load(const Plugin &p) {
    const TakePath take = wide_take(p);
    if (!take)
        return -1;
    // Taking any path returns the one before, which is then taken again.
    const paths::Path chosen = take(paths::Path::plain);
    take(chosen);
    return static_cast<int>(chosen);
}
#else
std::string wide_path_missing(const Plugin &, int path) {
    return path == 0 ? "" : "a 32-bit Pd's build converts nothing";
}

OnWidePath::OnWidePath(const Plugin &, int) : OnPath(nullptr, paths::Path::plain) {}
#endif

std::vector<int> wide_paths_here(const Plugin &p) {
    std::vector<int> out;
    // A path the plug-in wrongly lacks is left out of the list, but the check has already failed
    // the test.
    for (int path = 0; path < wide_paths; path++)
        if (wide_path_missing(p, path).empty())
            out.push_back(path);
    return out;
}
