// The built plug-ins as the layer tests see them in the stand-in host.
#pragma once

#include <string>
#include <vector>

#include "pd/vanto.h"
#include "tests/host/host.h"

struct Plugin {
    const char *file;
    const char *setup;
    const char *cls;
    std::vector<host::Line> load_lines; // what its setup printed
    unsigned int mxcsr_after_load;      // with FTZ and DAZ cleared before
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

constexpr unsigned int mxcsr_ftz = 0x8000, mxcsr_daz = 0x0040;

// Console lines that are errors.
std::vector<std::string> errors();
