// Several Pd instances in one program (libpd built with PDINSTANCE), the
// plug-ins set up once while an instance of the program's own is current,
// which is then freed:
// - in the main instance and two new ones, vtest~ lists all seven kinds
//   of control (each instance has symbols of its own);
// - 2 and 4 instances, each on a thread of its own at once, render with
//   the switch toggled: each the same bits as a lone run.
// usage: embed_instances <folder of two.pd>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "session.h"

static thread_local int kinds, others;

static void count(const char *s) {
    if (std::strncmp(s, "kind:", 5) == 0)
        kinds++;
    else if (std::strncmp(s, "other:", 6) == 0)
        others++;
    else
        host_print(s);
}

static std::string dir;

// The console of an instance, each its own.
static void use(t_pdinstance *pd) {
    libpd_set_instance(pd);
    libpd_set_printhook(libpd_print_concatenator);
    libpd_set_concatenated_printhook(count);
}
constexpr int blocks = 200;

// A new instance's run, on the calling thread.
static std::vector<float> lone() {
    t_pdinstance *pd = libpd_new_instance();
    use(pd);
    std::vector<float> out;
    if (void *patch = session_open(dir)) {
        out = session_render(blocks);
        libpd_closefile(patch);
    }
    libpd_free_instance(pd);
    return out;
}

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    dir = argv[1];
    libpd_init();
    t_pdinstance *at_setup = libpd_new_instance();
    use(at_setup);
    session_setup();
    t_pdinstance *one = libpd_new_instance(), *two = libpd_new_instance();
    libpd_free_instance(at_setup);
    int status = 0;
    const struct {
        const char *name;
        t_pdinstance *pd;
    } listed[] = {{"main", libpd_main_instance()}, {"first new", one}, {"second new", two}};
    for (const auto &l : listed) {
        use(l.pd);
        kinds = others = 0;
        void *patch = session_open(dir);
        if (!patch) {
            std::printf("FAIL: the %s instance cannot open two.pd\n", l.name);
            return 1;
        }
        libpd_bang("kinds");
        session_render(1);
        libpd_closefile(patch);
        if (kinds != 7 || others != 0) {
            std::printf("FAIL: the %s instance: %d kinds matched, %d others (7 and 0)\n", l.name,
                        kinds, others);
            status = 1;
        }
    }

    const std::vector<float> alone = lone();
    // 441 Hz at 44100 Hz: a hundredth a sample, from 0.
    if (alone.size() < 51 || !(alone[50] > 0.49f && alone[50] < 0.51f)) {
        std::printf("FAIL: no ramp in the lone run\n");
        return 1;
    }
    for (int n : {2, 4}) {
        std::vector<std::vector<float>> outs(static_cast<std::size_t>(n));
        std::vector<std::thread> threads;
        for (int t = 0; t < n; t++)
            threads.emplace_back([&outs, t] { outs[static_cast<std::size_t>(t)] = lone(); });
        for (std::thread &t : threads)
            t.join();
        for (int t = 0; t < n; t++) {
            const std::vector<float> &out = outs[static_cast<std::size_t>(t)];
            if (out.size() != alone.size() ||
                std::memcmp(out.data(), alone.data(), alone.size() * sizeof(float)) != 0) {
                std::printf("FAIL: thread %d of %d differs from the lone run\n", t + 1, n);
                status = 1;
            }
        }
    }
    libpd_free_instance(one);
    libpd_free_instance(two);
    return status;
}
