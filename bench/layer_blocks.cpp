// Blocks of one kind of the built tirovane~ plug-in in the stand-in host,
// for instruction counts under callgrind (no timing here):
//   valgrind --tool=callgrind --toggle-collect='vanto_perform*'
//       layer_blocks <kind> <channels> <blocks> [plug-in file]
// kind: steady, shared (the outlet on the reset inlet's vector, as Pd lays
// out an object whose reset inlet is unconnected), fading
// (whole fades, fade_left from fade_blocks down to 1), bypassed. Blocks of
// 64 samples at 44100 Hz, the frequency 441 Hz and the reset 0 in every
// channel. With more than one channel the host plays Pd 0.56.
#include <cstdio>
#include <string>
#include <vector>

#include "pd/vanto.h"
#include "tests/host/host.h"

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: layer_blocks kind channels blocks [plug-in]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int channels = std::stoi(argv[2]), blocks = std::stoi(argv[3]);
    const std::string file = argc > 4 ? argv[4] : TIROVANE_PLUGIN;
    if (channels > 1)
        host::set_version(0, 56, 5);
    if (!host::load(file, "tirovane_tilde_setup")) {
        std::fprintf(stderr, "cannot load %s\n", file.c_str());
        return 1;
    }
    t_object *ob = host::create("tirovane~");
    auto *x = reinterpret_cast<t_vanto *>(ob);
    host::dsp_begin();
    const std::vector<int> share = {kind == "shared" ? 1 : -1};
    host::Signals *sig = host::dsp_object_shared(
        ob, 64, 44100, {channels > 1 ? channels : 1, channels > 1 ? channels : 1}, share);
    for (int c = 0; c < channels; c++)
        for (int j = 0; j < 64; j++) {
            sig->in(0, c)[j] = 441;
            sig->in(1, c)[j] = 0;
        }
    x->sw.active = kind != "bypassed";
    for (int b = 0; b < blocks; b++) {
        if (kind == "fading")
            x->sw.fade_left = x->sw.fade_blocks - b % x->sw.fade_blocks;
        host::tick();
    }
    host::dsp_begin();
    host::destroy(ob);
    return 0;
}
