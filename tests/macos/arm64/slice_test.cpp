// The processor of the macOS plug-in's arm64 slice, loaded into this
// program (tests/macos/macho.h) and run through the dsp interface, against
// this build's processor: the same output bits for the golden inputs, in
// one block and in odd blocks, under every floating-point mode the
// processor is run in. The slice's names are bound to this process's:
// the C library's to glibc's; the C++ runtime's names that libc++ shares
// with GCC's library (operator new, __cxa_*, the exception classes) to
// those; the rest, libc++'s own and Pd's, to a trap, as the processor
// calls none of them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "golden.h"
#include "macho.h"
#include "processor/tirovane.h"
#include "support.h"
#include "tests/support/fpenv.h"

namespace {

unsigned long stack_guard = 0x5a5aa5a5deadbeefUL;

void *darwin_dlsym(void *handle, const char *name) {
    return dlsym(handle == reinterpret_cast<void *>(-2) ? RTLD_DEFAULT : handle, name);
}

void trap() {
    std::fprintf(stderr, "the slice called a name bound to no function here\n");
    std::abort();
}

void *resolve(int, const char *name) {
    if (name[0] != '_')
        return reinterpret_cast<void *>(trap); // dyld_stub_binder: all bound at load
    name++;
    if (!std::strcmp(name, "dlsym"))
        return reinterpret_cast<void *>(darwin_dlsym);
    if (!std::strcmp(name, "__stack_chk_guard"))
        return &stack_guard;
    void *p = dlsym(RTLD_DEFAULT, name);
    return p ? p : reinterpret_cast<void *>(trap);
}

struct Slice {
    t_macho m{};
    dsp *(*create)() = nullptr;
    std::string error;
    Slice() {
        if (!macho_load(&m, MACOS_PLUGIN, 0x0100000c, resolve))
            error = std::string(MACOS_PLUGIN) + ": " + m.error;
        else if (!(create =
                       reinterpret_cast<dsp *(*)()>(macho_symbol(&m, "__Z15tirovane_createv"))))
            error = "the slice has no tirovane_create()";
    }
    bool holds(const void *p) const {
        const unsigned char *c = static_cast<const unsigned char *>(p);
        return c >= m.base && c < m.base + m.size;
    }
};

const Slice &slice() {
    static const Slice s;
    return s;
}

// Runs p through the dsp interface, so that the calls are the slice's
// code for its object, in blocks of the given sizes (cut at the end).
std::vector<float> run(dsp &p, int rate, const tt::Inputs &in, int block) {
    p.init(rate);
    std::vector<float> out(in.freq.size(), -7.0f);
    std::vector<float> f = in.freq, x = in.reset;
    for (int done = 0; done < in.size(); done += block) {
        const int count = std::min(block, in.size() - done);
        float *ins[2] = {f.data() + done, x.data() + done};
        float *outs[1] = {out.data() + done};
        p.compute(count, ins, outs);
    }
    return out;
}

struct Mode {
    const char *name;
    cpu::env_t set;
};
const Mode modes[] = {
    {"nearest", cpu::env_round_nearest},
    {"down", cpu::env_round_down},
    {"up", cpu::env_round_up},
    {"zero", cpu::env_round_zero},
    {"flush", fpenv::both | cpu::env_round_nearest},
};

class MacosArm64 : public ::testing::TestWithParam<golden::Case> {};

TEST_P(MacosArm64, SameBitsAsThisBuild) {
    const Slice &s = slice();
    if (!s.error.empty()) {
        if (const char *ci = std::getenv("CI"); ci && !std::strcmp(ci, "true"))
            FAIL() << s.error << " (make build-macos)";
        GTEST_SKIP() << s.error << " (make build-macos)";
    }
    const golden::Case &c = GetParam();
    const tt::Inputs in = tt::make_inputs(c.length, c.freq, c.reset);
    for (const Mode &mode : modes)
        for (int rate : {44100, 48000, 7})
            for (int block : {64, 1, 37}) {
                SCOPED_TRACE(std::string(mode.name) + " at " + std::to_string(rate) +
                             " Hz, blocks of " + std::to_string(block));
                dsp *theirs = s.create();
                ASSERT_NE(theirs, nullptr);
                // Its virtual calls go to the slice's code, not this build's.
                ASSERT_TRUE(s.holds(*reinterpret_cast<void **>(theirs)));
                tirovane ours;
                std::vector<float> want, got;
                {
                    const fpenv::Modes in_force(mode.set);
                    want = run(ours, rate, in, block);
                    got = run(*theirs, rate, in, block);
                }
                delete theirs;
                EXPECT_TRUE(tt::same_outputs(want, got));
            }
}

INSTANTIATE_TEST_SUITE_P(Cases, MacosArm64, ::testing::ValuesIn(golden::cases()),
                         [](const ::testing::TestParamInfo<golden::Case> &param) {
                             return param.param.name;
                         });

} // namespace
