// Checks a sound file that a real Pd rendered from a tests/pd/render patch:
// every sample, as a bit pattern, against the tirovane phasor run here on
// the same inputs, plus documented values taken literally.
// usage: render_check <case> <sound file> [32|64|none]
//
// The file's 32-bit floats are read as bit patterns (wav.h); the literal
// values prove it, e.g. 0x3E999999 is one step below 0.3f. tabwrite~
// stores 0 for every sample that the rendering Pd's PD_BIGORSMALL flags,
// which the last argument names: 32 (the default) -0, denormals, NaN, the
// infinities and all exponents outside (-64, 64); 64, a Pd64's, the same
// of the sample widened to double, so exponents outside (-512, 512); none,
// Pd 0.53 on arm64, whose m_pd.h has that rule only for x86 and 32-bit ARM.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "pd/fade.h"
#include "processor/step.h"
#include "processor/tirovane.h"
#include "util/floatbits.h"
#include "wav.h"

namespace {

constexpr int block = 64; // Pd's default block size; fade-block uses 128

using floatbits::bits;

// From sample `from` on, the value `value` (the last step that started).
struct Step {
    int from;
    float value;
};

std::vector<float> steps(int length, const std::vector<Step> &table) {
    std::vector<float> v(static_cast<std::size_t>(length), 0.0f);
    for (int n = 0; n < length; n++)
        for (const Step &s : table)
            if (n >= s.from)
                v[static_cast<std::size_t>(n)] = s.value;
    return v;
}

// The phasor initialised at `rate`, run over the inputs in Pd's blocks.
std::vector<float> phasor(int rate, std::vector<float> freq, std::vector<float> reset,
                          int size = block) {
    tirovane p;
    p.init(rate);
    std::vector<float> out(freq.size(), 0.0f);
    const std::size_t step = static_cast<std::size_t>(size);
    for (std::size_t at = 0; at < freq.size(); at += step) {
        float *in[2] = {freq.data() + at, reset.data() + at};
        float *o[1] = {out.data() + at};
        p.compute(static_cast<int>(std::min(step, freq.size() - at)), in, o);
    }
    return out;
}

std::vector<float> steady(int rate, int length, float hz, int size = block) {
    return phasor(rate, steps(length, {{0, hz}}), steps(length, {{0, 0.0f}}), size);
}

struct Golden {
    int index;
    std::uint32_t bits;
};

enum class Flags { f32, f64, none };
Flags flags = Flags::f32;

// Pd's test: the two highest bits of the exponent are equal.
bool big_or_small(std::uint32_t high_word) {
    return (high_word & 0x20000000u) == ((high_word >> 1) & 0x20000000u);
}

// A sample as tabwrite~ stores it.
std::uint32_t stored(float v) {
    std::uint64_t wide = 0;
    const double d = v;
    std::memcpy(&wide, &d, sizeof wide);
    switch (flags) {
    case Flags::f32:
        return big_or_small(bits(v)) ? 0u : bits(v);
    case Flags::f64:
        return big_or_small(static_cast<std::uint32_t>(wide >> 32)) ? 0u : bits(v);
    case Flags::none:
        break;
    }
    return bits(v);
}

const float nan_value = std::numeric_limits<float>::quiet_NaN();
const float inf_value = std::numeric_limits<float>::infinity();

// A value that the two product orders round apart: the Linux builds'
// bits, then the Windows builds'.
constexpr std::uint32_t per_build(std::uint32_t linux_bits, std::uint32_t windows_bits) {
    return phasor::windows_order ? windows_bits : linux_bits;
}

// 441 Hz at 44100 Hz from the initialisation.
const std::vector<Golden> golden_441 = {
    {0, 0x00000000},
    {1, 0x3C23D70A},
    {2, 0x3CA3D70A},
    {3, per_build(0x3CF5C28F, 0x3CF5C28E)},
    {30, per_build(0x3E999999, 0x3E99999A)},
    {50, 0x3F000000},
    {99, 0x3F7D70A3},
    {100, 0x00000000},
    {101, 0x3C23D70A},
};

// A signal plus a constant, as [+~ 1] adds it.
std::vector<float> plus(std::vector<float> v, float c) {
    for (float &x : v)
        x = x + c;
    return v;
}

struct Channel {
    const char *what;
    std::vector<float> expect;
    std::vector<Golden> golden;
    int period = 0; // when set: 0 exactly at its multiples and nowhere else
};

// How the object weights the phasor's output over a stretch of blocks.
enum class Mode { wet, fade_out, silent, fade_in };
struct Stretch {
    int blocks;
    Mode mode;
};

// Blocks in a fade: (int)((float)rate * 0.1f / (float)block size), the
// object's rate, not Pd's.
struct Fade {
    int rate;
    float hz;
    int size;   // block size
    int blocks; // of a fade
};

// A steady frequency through the stretches. The phasor runs only while it
// is heard, so the wet signal is the phasor over those blocks alone.
std::vector<float> faded(const Fade &fade, const std::vector<Stretch> &table) {
    int running = 0;
    for (const Stretch &s : table)
        if (s.mode != Mode::silent)
            running += s.blocks;
    const std::vector<float> wet = steady(fade.rate, running * fade.size, fade.hz, fade.size);
    std::vector<float> out;
    std::size_t w = 0;
    for (const Stretch &s : table) {
        for (int b = 0; b < s.blocks; b++) {
            // Fading blocks count fade_left down from fade.blocks to 1.
            const fade_weights weights = fade_start(fade.blocks, fade.blocks - b, fade.size);
            float f = weights.f;
            for (int j = 0; j < fade.size; j++) {
                switch (s.mode) {
                case Mode::wet:
                    out.push_back(wet[w++]);
                    break;
                case Mode::silent:
                    out.push_back(0.0f);
                    break;
                case Mode::fade_out:
                    out.push_back(wet[w++] * f);
                    break;
                case Mode::fade_in:
                    out.push_back(wet[w++] * (1.0f - f));
                    break;
                }
                f = f - weights.s;
            }
        }
    }
    return out;
}

struct Case {
    const char *name;
    std::uint32_t rate; // Pd's rate, which soundfiler writes into the file
    int frames;         // what the patch records
    std::function<std::vector<Channel>(int frames)> channels;
};

const std::vector<Case> cases = {
    {"steady", 44100, 320,
     [](int n) {
         return std::vector<Channel>{
             {"tirovane~, 441 Hz", steady(44100, n, 441.0f), golden_441, 100}};
     }},
    // The new frequency waits for the period that begins at sample 100.
    {"change", 44100, 256,
     [](int n) {
         return std::vector<Channel>{
             {"tirovane~, 441 Hz then 882 Hz from sample 50",
              phasor(44100, steps(n, {{0, 441.0f}, {50, 882.0f}}), steps(n, {{0, 0.0f}})),
              {{51, 0x3F028F5C}, // 0.50999999
               {99, 0x3F7D70A3}, // 0.98999995
               {100, 0x00000000},
               {101, 0x3CA3D70A},                        // 0.0199999996
               {102, 0x3D23D70A},                        // 0.0399999991
               {149, per_build(0x3F7AE147, 0x3F7AE148)}, // 0.979999959
               {150, 0x00000000},
               {200, 0x00000000},
               {250, 0x00000000}}}};
     }},
    {"reset", 44100, 256,
     [](int n) {
         std::vector<Golden> g = {{30, per_build(0x3E999999, 0x3E99999A)}, // 0.299999982
                                  {41, 0x3C23D70A},                        // 0.00999999978
                                  {140, 0x00000000},
                                  {240, 0x00000000}};
         for (int i = 31; i <= 40; i++)
             g.push_back({i, 0x00000000});
         return std::vector<Channel>{{"tirovane~, 441 Hz, reset -1 for samples 30-39",
                                      phasor(44100, steps(n, {{0, 441.0f}}),
                                             steps(n, {{0, 0.0f}, {30, -1.0f}, {40, 0.0f}})),
                                      g}};
     }},
    // The help's one-shot reset, [-1, 0 0 1( into [vline~] into the reset
    // inlet, sent at 3.3 ms (sample 145.53 at 44100 Hz): -1 from sample 145
    // (the first that ends after 3.3 ms) for 1 ms, to sample 188. A [block~
    // 1024] subpatch computes on the first 64-sample tick, so its recording
    // starts 960 samples before time 0: 1105 to 1148. One at 22050 Hz
    // ([block~ 64 1 0.5]) starts 32 of its samples before: 104 to 125 (1 ms
    // is 22.05 of them). [-1, 0( as floats into the reset inlet holds
    // nothing.
    {"reset-once", 44100, 2048,
     [](int n) {
         const std::vector<float> hz = steps(n, {{0, 441.0f}});
         auto pulse = [n](int from, int to) {
             return steps(n, {{0, 0.0f}, {from, -1.0f}, {to + 1, 0.0f}});
         };
         // -1 exactly over [from, to]: 0 just before and just after.
         auto edges = [](int from, int to) {
             return std::vector<Golden>{{from - 1, 0x00000000},
                                        {from, 0xBF800000},
                                        {to, 0xBF800000},
                                        {to + 1, 0x00000000}};
         };
         // 0 from the sample after the first -1 to the first 0, then the
         // first step of the new ramp.
         auto held = [](int from, int to, std::uint32_t first_step) {
             std::vector<Golden> g = {{to + 2, first_step}};
             for (int i = from + 1; i <= to + 1; i++)
                 g.push_back({i, 0x00000000});
             return g;
         };
         const std::vector<float> main = pulse(145, 188), big = pulse(1105, 1148),
                                  low = pulse(104, 125);
         return std::vector<Channel>{
             {"vline~, 64-sample blocks", main, edges(145, 188)},
             {"tirovane~ reset by it", phasor(44100, hz, main), held(145, 188, 0x3C23D70A)},
             {"tirovane~ given [-1, 0( as floats", steady(44100, n, 441.0f), golden_441, 100},
             {"vline~, [block~ 1024]", big, edges(1105, 1148)},
             {"tirovane~ reset by it, [block~ 1024]", phasor(44100, hz, big, 1024),
              held(1105, 1148, 0x3C23D70A)},
             {"vline~, 22050 Hz", low, edges(104, 125)},
             {"tirovane~ reset by it, 22050 Hz", phasor(22050, hz, low),
              held(104, 125, 0x3CA3D70A)}};
     }},
    {"negative", 44100, 256,
     [](int n) {
         return std::vector<Channel>{{"tirovane~, -441 Hz",
                                      steady(44100, n, -441.0f),
                                      {{0, 0x00000000},
                                       {1, 0x3F7D70A4},  // 0.99000001
                                       {2, 0x3F7AE148},  // 0.980000019
                                       {99, 0x3C23D740}, // 0.0100000501
                                       {100, 0x00000000},
                                       {101, 0x3F7D70A4}},
                                      100}};
     }},
    // At 44100 Hz, 480 Hz has no whole period in samples: only a phasor
    // at 48000 Hz meets the period of 100.
    {"rate-arg", 44100, 320,
     [](int n) {
         return std::vector<Channel>{{"tirovane~ 48000, 480 Hz", steady(48000, n, 480.0f), {}, 100},
                                     {"tirovane~, 480 Hz", steady(44100, n, 480.0f), {}}};
     }},
    {"host-rate", 48000, 320,
     [](int n) {
         return std::vector<Channel>{
             {"tirovane~, 480 Hz", steady(48000, n, 480.0f), {}, 100},
             {"tirovane~ 44100, 441 Hz", steady(44100, n, 441.0f), golden_441, 100}};
     }},
    // active 0 at block 10, active 1 at block 90.
    {"fade", 44100, 172 * block,
     [](int) {
         return std::vector<Channel>{{"tirovane~, 441 Hz, faded out and in",
                                      faded({44100, 441.0f, block, 68}, {{10, Mode::wet},
                                                                         {68, Mode::fade_out},
                                                                         {12, Mode::silent},
                                                                         {68, Mode::fade_in},
                                                                         {14, Mode::wet}}),
                                      {}}};
     }},
    // 128-sample blocks; active 0 at block 0, active 1 at block 50.
    {"fade-block", 44100, 97 * 128,
     [](int) {
         return std::vector<Channel>{
             {"tirovane~ 48000, 480 Hz, faded out and in",
              faded(
                  {48000, 480.0f, 128, 37},
                  {{37, Mode::fade_out}, {13, Mode::silent}, {37, Mode::fade_in}, {10, Mode::wet}}),
              {}}};
     }},
    // Infinity at samples 0-9 and NaN at 111-150 (taken in at the period
    // start of 111): NaN while taken in, then the ramp from 0 again.
    {"nonfinite", 44100, 256,
     [](int n) {
         std::vector<Golden> g = {{11, 0x00000000},
                                  {12, 0x3C23D70A},
                                  {111, 0x00000000},
                                  {152, 0x00000000},
                                  {153, 0x3C23D70A}};
         return std::vector<Channel>{
             {"tirovane~, 441 Hz with infinite and NaN stretches",
              phasor(44100,
                     steps(n, {{0, inf_value}, {10, 441.0f}, {111, nan_value}, {151, 441.0f}}),
                     steps(n, {{0, 0.0f}})),
              g}};
     }},
    // The reset wins over an infinite frequency: infinity at samples 0-49
    // (then 441 Hz), the reset -1 at 10-59. tabwrite~ stores NaN as 0, so
    // the output plus 1 tells NaN (0) from 0 (1): NaN at 1-10, 0 while the
    // reset holds, the ramp from 0 after it. The third object has
    // infinity and -1 throughout: 0 at every sample.
    {"reset-inf", 44100, 256,
     [](int n) {
         const std::vector<float> ramp = phasor(44100, steps(n, {{0, inf_value}, {50, 441.0f}}),
                                                steps(n, {{0, 0.0f}, {10, -1.0f}, {60, 0.0f}}));
         std::vector<Golden> lifted = {{0, 0x3F800000}, {61, 0x3F8147AE}, {160, 0x3F800000}};
         // NaN, which tabwrite~ stores as 0 where PD_BIGORSMALL flags it.
         for (int i = 1; i <= 10; i++)
             lifted.push_back({i, stored(nan_value)});
         for (int i = 11; i <= 60; i++)
             lifted.push_back({i, 0x3F800000});
         std::vector<Golden> still;
         for (int i = 0; i < n; i++)
             still.push_back({i, 0x3F800000});
         return std::vector<Channel>{
             {"tirovane~, infinity under the reset",
              ramp,
              {{61, 0x3C23D70A}, {62, 0x3CA3D70A}, {160, 0x00000000}}},
             {"the same plus 1", plus(ramp, 1.0f), lifted},
             {"tirovane~, infinity and -1 throughout, plus 1",
              plus(phasor(44100, steps(n, {{0, inf_value}}), steps(n, {{0, -1.0f}})), 1.0f),
              still}};
     }},
    // Pd at 384 kHz (as an 8x oversampled subpatch at 48 kHz): no object
    // limits its rate, so 3840 Hz is a period of 100 samples.
    {"oversampled", 384000, 320,
     [](int n) {
         return std::vector<Channel>{
             {"tirovane~, 3840 Hz", steady(384000, n, 3840.0f), {}, 100},
             {"tirovane~ 384000, 3840 Hz", steady(384000, n, 3840.0f), {}, 100}};
     }},
    // Pd at 2147483647 Hz, which it holds as 2^31 (see check() for how
    // soundfiler writes it): that and a rate argument of 3e9 are the
    // largest int, and 21474836 Hz is a period of 100 samples there.
    {"huge-rate", 2147483647u, 320,
     [](int n) {
         return std::vector<Channel>{
             {"tirovane~, 21474836 Hz", steady(INT_MAX, n, 21474836.0f), {}, 100},
             {"tirovane~ 3e+09, 21474836 Hz", steady(INT_MAX, n, 21474836.0f), {}, 100}};
     }},
    // The chain is rebuilt at sample 128; neither object starts over.
    {"restart", 44100, 384,
     [](int n) {
         return std::vector<Channel>{
             {"tirovane~, 441 Hz", steady(44100, n, 441.0f), golden_441, 100},
             {"tirovane~ 48000, 480 Hz", steady(48000, n, 480.0f), {}, 100}};
     }},
};

int check(const Case &c, const char *path) {
    Wav file;
    std::string why;
    if (!wav::read(path, file, why)) {
        std::printf("FAIL: cannot read %s: %s\n", path, why.c_str());
        return 1;
    }
    const std::vector<Channel> channels = c.channels(c.frames);
    const int width = static_cast<int>(channels.size());
    // soundfiler writes Pd's rate as an int: 2^31 saturates on ARM, and on
    // x86 becomes INT_MIN, 2147483648 read unsigned.
    const bool rate_ok = file.rate == c.rate || (c.rate == 2147483647u && file.rate == 2147483648u);
    if (!rate_ok || file.channels != width || file.frames != c.frames) {
        std::printf("FAIL: %lu Hz, %d channels, %ld frames; expected %lu Hz, %d channels, %d "
                    "frames\n",
                    static_cast<unsigned long>(file.rate), file.channels, file.frames,
                    static_cast<unsigned long>(c.rate), width, c.frames);
        return 1;
    }

    int failures = 0;
    for (int ch = 0; ch < width; ch++) {
        const Channel &want = channels[static_cast<std::size_t>(ch)];
        if (static_cast<int>(want.expect.size()) != c.frames) {
            std::printf("FAIL: %s: the table above gives no reference of %d samples\n", want.what,
                        c.frames);
            return 1;
        }
        auto sample = [&](int n) { return file.samples[static_cast<std::size_t>(n * width + ch)]; };
        int wrong = 0;
        auto report = [&](int n, std::uint32_t expect, const char *against) {
            if (wrong++ < 10)
                std::printf("  %s: sample %d is 0x%08X, %s 0x%08X\n", want.what, n, sample(n),
                            against, expect);
        };
        for (const Golden &g : want.golden)
            if (sample(g.index) != g.bits)
                report(g.index, g.bits, "documented");
        for (int n = 0; n < c.frames; n++) {
            const std::uint32_t expect = stored(want.expect[static_cast<std::size_t>(n)]);
            if (sample(n) != expect)
                report(n, expect, "reference");
            if (want.period > 0 && (sample(n) == 0) != (n % want.period == 0))
                report(n, expect, "off its period; reference");
        }
        if (wrong > 0) {
            std::printf("FAIL: %s: %d mismatches\n", want.what, wrong);
            failures++;
        }
    }
    return failures > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    const char *rule = argc == 4 ? argv[3] : "32";
    if (std::strcmp(rule, "64") == 0)
        flags = Flags::f64;
    else if (std::strcmp(rule, "none") == 0)
        flags = Flags::none;
    else if (std::strcmp(rule, "32") != 0)
        argc = 0;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: render_check <case> <sound file> [32|64|none]\n");
        return 2;
    }
    for (const Case &c : cases)
        if (std::strcmp(c.name, argv[1]) == 0)
            return check(c, argv[2]);
    std::fprintf(stderr, "render_check: no case %s\n", argv[1]);
    return 2;
}
