#include "tests/layer/plugins.h"

#include <gtest/gtest.h>

namespace {

Plugin plugins[] = {
    {TIROVANE_PLUGIN, "tirovane_tilde_setup", "tirovane~", {}, 0},
    {VTEST_PLUGIN, "vtest_tilde_setup", "vtest~", {}, 0},
    {VNULL_PLUGIN, "vnull_tilde_setup", "vnull~", {}, 0},
};

Plugin &loaded(int i) {
    static bool done = false;
    if (!done) {
        done = true;
        for (Plugin &p : plugins) {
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
    EXPECT_EQ(x->in_vecs, nullptr);
    EXPECT_EQ(x->out_vecs, nullptr);
    EXPECT_EQ(x->scratch, nullptr);
    const host::Object *o = host::object(ob);
    EXPECT_EQ(o->inlets.size(), 1u) << "only the leftmost inlet";
    EXPECT_TRUE(o->outlets.empty());
}
