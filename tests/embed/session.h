// One Pd instance running two.pd: [tirovane~] at 441 Hz into the output,
// whose "active" the host switches, and [vtest~], which lists its
// controls when the patch's "kinds" receives a bang.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "host.h"

extern "C" void tirovane_tilde_setup(void);
extern "C" void vtest_tilde_setup(void);

// Both plug-ins, once, with the instance current then.
inline void session_setup() {
    tirovane_tilde_setup();
    vtest_tilde_setup();
}

inline void session_message(const char *recv, const char *sel, float f) {
    libpd_start_message(1);
    libpd_add_float(f);
    libpd_finish_message(recv, sel);
}

// Opens the patch in the current instance, with DSP on: its handle for
// libpd_closefile, or null.
inline void *session_open(const std::string &dir) {
    libpd_init_audio(0, 1, 44100);
    void *patch = libpd_openfile("two.pd", dir.c_str());
    if (patch)
        session_message("pd", "dsp", 1);
    return patch;
}

// The output of `blocks` blocks, the switch off from block 10 and on
// again from block 40 (a fade each way).
inline std::vector<float> session_render(int blocks) {
    std::vector<float> out(static_cast<std::size_t>(blocks) * 64);
    float in[1] = {};
    for (int b = 0; b < blocks; b++) {
        if (b == 10)
            session_message("ctl", "active", 0);
        if (b == 40)
            session_message("ctl", "active", 1);
        libpd_process_float(1, in, out.data() + static_cast<std::size_t>(b) * 64);
    }
    return out;
}
