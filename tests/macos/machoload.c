/* A Pd library, for the tests alone, that loads the x86_64 slice of the
   macOS plug-in into a Linux Pd and runs its class setup, so that the
   patches of the tests create its object. x86_64 macOS and Linux call
   functions alike, variadic ones too. The slice's names are bound as
   macOS would bind them, to what this process has: Pd's functions (a
   flat look-up) to the Pd program's, the C library's to glibc's and the
   C++ library's to Debian's libc++, found through libc++.so.1 and its
   own libraries. Darwin's dlsym(RTLD_DEFAULT) is ((void *)-2), glibc's 0.
   usage: pd -lib <dir>/machoload ..., with MACHO_PLUGIN the universal
   file; MACHO_REPORT, if set, a file into which the path the runs took
   (plain or vex) is written when Pd exits. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "macho.h"

static void *libcxx;
static t_macho plugin;
static unsigned long stack_guard = 0x5a5aa5a5deadbeefUL;

static void *darwin_dlsym(void *handle, const char *name) {
    return dlsym(handle == (void *)-2 ? RTLD_DEFAULT : handle, name);
}

/* Lazy binds are all done at load: the stub helper that would call this
   never runs. */
static void stub_binder(void) {
    fprintf(stderr, "machoload: dyld_stub_binder called\n");
    abort();
}

static void *resolve(int ordinal, const char *name) {
    if (!strcmp(name, "dyld_stub_binder"))
        return (void *)stub_binder;
    if (name[0] != '_')
        return 0;
    name++;
    if (!strcmp(name, "dlsym"))
        return (void *)darwin_dlsym;
    if (!strcmp(name, "__stack_chk_guard"))
        return &stack_guard;
    if (ordinal == -2)
        return dlsym(RTLD_DEFAULT, name);
    return dlsym(libcxx, name);
}

static void report(void) {
    const char *file = getenv("MACHO_REPORT");
    int (*path_in_use)(void) = (int (*)(void))macho_symbol(&plugin, "_phasor_runs_vex");
    FILE *f = file ? fopen(file, "w") : 0;
    if (f) {
        fprintf(f, "%s\n", !path_in_use ? "unknown" : path_in_use() ? "vex" : "plain");
        fclose(f);
    }
}

void machoload_setup(void) {
    const char *path = getenv("MACHO_PLUGIN");
    void (*setup)(void);
    if (!path || !(libcxx = dlopen("libc++.so.1", RTLD_NOW | RTLD_LOCAL))) {
        fprintf(stderr, "machoload: no MACHO_PLUGIN, or no libc++.so.1\n");
        exit(1);
    }
    if (!macho_load(&plugin, path, 0x01000007, resolve)) {
        fprintf(stderr, "machoload: %s: %s\n", path, plugin.error);
        exit(1);
    }
    if (!(setup = (void (*)(void))macho_symbol(&plugin, "_tirovane_tilde_setup"))) {
        fprintf(stderr, "machoload: %s exports no _tirovane_tilde_setup\n", path);
        exit(1);
    }
    atexit(report);
    setup();
}
