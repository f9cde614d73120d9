// Runs a patch in Pd built into this program with tirovane~ linked in
// statically, until the patch quits (its "; pd quit" ends the program),
// and checks the thread's floating-point register: the same before the
// program's initializers, in main, and after every block.
// usage: embed_run <rate> <patch>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"

extern "C" void tirovane_tilde_setup(void);

static unsigned int before_init;

// Before every initializer of default priority, the linked object's among them.
__attribute__((constructor(101))) static void record_modes() { before_init = host_modes(); }

static void check_modes(const char *where) {
    if (host_modes() != before_init) {
        std::printf("FAIL: the register is 0x%X %s, 0x%X before the initializers\n", host_modes(),
                    where, before_init);
        std::exit(1);
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_run <rate> <patch>\n");
        return 2;
    }
    check_modes("in main");
    libpd_init();
    // (After the lines of libpd's own extra objects.)
    host_console();
    tirovane_tilde_setup();
    check_modes("after the setup");
    libpd_init_audio(0, 0, std::atoi(argv[1]));
    const std::string path = argv[2];
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!libpd_openfile(name.c_str(), dir.c_str())) {
        std::printf("FAIL: cannot open %s\n", path.c_str());
        return 1;
    }
    float in[1] = {}, out[1] = {};
    // Ten minutes of blocks at most: the patch quits long before.
    for (long tick = 0; tick < 10L * 60 * 48000 / 64; tick++) {
        libpd_process_float(1, in, out);
        check_modes("after a block");
    }
    std::printf("FAIL: the patch did not quit\n");
    return 1;
}
