// tirovane~ and vtest~, two plug-ins of one layer, linked statically into
// one program beside the program's own UI and dsp: both are made, vtest~
// lists all seven kinds of control, tirovane~ ramps at 441 Hz.
// usage: embed_two <folder of two.pd>
#include <cstdio>
#include <string>

#include "app_ui.h"
#include "session.h"

static int kinds, others;

static void count(const char *s) {
    host_print(s);
    if (std::strncmp(s, "kind:", 5) == 0)
        kinds++;
    if (std::strncmp(s, "other:", 6) == 0)
        others++;
}

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    const UI app_ui;
    libpd_init();
    libpd_set_printhook(libpd_print_concatenator);
    libpd_set_concatenated_printhook(count);
    session_setup();
    if (!session_open(std::string(argv[1]).substr(0, std::string(argv[1]).rfind('/')))) {
        std::printf("FAIL: cannot open the patch\n");
        return 1;
    }
    libpd_bang("kinds");
    const std::vector<float> out = session_render(4);
    int status = 0;
    if (kinds != 7 || others != 0) {
        std::printf("FAIL: %d kinds matched, %d others (7 and 0)\n", kinds, others);
        status = 1;
    }
    // 441 Hz at 44100 Hz: a hundredth a sample, from 0.
    if (out[0] != 0.0f || !(out[50] > 0.49f && out[50] < 0.51f) || app_ui.count() != 1) {
        std::printf("FAIL: no ramp from tirovane~ (%g, %g)\n", out[0], out[50]);
        status = 1;
    }
    return status;
}
