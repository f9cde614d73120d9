// Pd in a program, as an app on libpd has it: the console on stdout, a
// line at a time, and the modes of the calling thread's floating-point
// register (MXCSR on x86, FPCR on arm64), which the object must leave as
// they were. (Not MXCSR's sticky status flags: Pd's own arithmetic raises
// them.)
#pragma once

#include <cstdio>

#include "z_libpd.h"
#include "z_print_util.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
inline unsigned int host_modes() { return _mm_getcsr() & ~0x3Fu; }
inline void host_set_modes(unsigned int v) { _mm_setcsr(v); }
#elif defined(__aarch64__)
inline unsigned int host_modes() {
    unsigned long v;
    asm volatile("mrs %0, fpcr" : "=r"(v));
    return static_cast<unsigned int>(v);
}
inline void host_set_modes(unsigned int v) {
    asm volatile("msr fpcr, %0" ::"r"(static_cast<unsigned long>(v)));
}
#endif

inline void host_print(const char *s) {
    std::fputs(s, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

inline void host_console() {
    libpd_set_printhook(libpd_print_concatenator);
    libpd_set_concatenated_printhook(host_print);
}
