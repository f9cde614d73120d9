// The object layer in the stand-in host, driven by the fuzzer: creation
// arguments, chains of any block size and host rate (rebuilt while fades
// run), messages of every shape and signals with NaN, infinities and
// denormals. Linked with one plug-in binding: tirovane~, or vtest~ with the
// fault-injecting allocation functions, where allocation failures are
// fuzzed too.
//
// Beyond the sanitizers, an input fails when a block routine calls the
// host, when blocks leave a wrong chain position, when an object leaves a
// block or a processor behind, or when tirovane~, fed only finite samples,
// outputs a sample that is not finite or lies outside [-1, 1].
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pd/vanto.h"
#include "tests/fuzz/input.h"
#include "tests/host/host.h"

// The plug-in under test: its class and its setup entry (CMake names both).
extern "C" void FUZZ_SETUP(void);
static const char fuzz_class[] = FUZZ_CLASS;

// Defined only in the vtest~ binding (tests/support, tests/plugins).
extern "C" {
// These five are weak, so their addresses are null where the binding does not define them. One
// input tests fault_arm alone and then calls the others unchecked, so a binding has to define all
// five or none.
__attribute__((weak)) void fault_arm(int index);
__attribute__((weak)) int fault_live(void);
__attribute__((weak)) void fault_reset(void);
__attribute__((weak)) int probe_live(void);
__attribute__((weak)) void probe_layout(int layout);
}

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// At most three objects live at a time, in one chain. A byte picks a box by its remainder: 4 % 3
// takes box 1, even if it is empty.
constexpr int max_boxes = 3;

// Creation and message arguments at the edges of conversion: both zeros, denormals, infinities,
// and 2147483648 and -2147483904, the nearest floats outside a 32-bit int on either side.
const float numbers[] = {
    0.0f,         -0.0f,         1.0f,           -1.0f,     0.5f,      441.0f,  -441.0f, 22050.0f,
    44100.0f,     48000.0f,      96000.0f,       192000.0f, 192001.0f, 639.0f,  640.0f,  1e10f,
    -1e10f,       2147483648.0f, -2147483904.0f, FLT_MAX,   -FLT_MAX,  FLT_MIN, 1e-40f,  -1e-40f,
    FLT_TRUE_MIN, nan,           -nan,           inf,       -inf,      0.9f,    2.0f};
// Picks for whole blocks. Large finite values stand beside NaN and the infinities because
// arithmetic on them in fill can overflow.
const float signal_values[] = {0.0f,     -0.0f,        -1.0f,  1.0f,    441.0f,   -441.0f, 0.25f,
                               22050.0f, 1e10f,        -1e10f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-40f,
                               -1e-40f,  FLT_TRUE_MIN, 3e38f,  1e-30f,  nan,      inf,     -inf};
const int block_sizes[] = {1,  2,   3,   4,   8,   16,   32,   63,   64,
                           65, 100, 128, 256, 512, 1024, 4096, 8191, 8192};
const float host_rates[] = {44100.0f, 48000.0f, 0.0f,      -1.0f,     -44100.0f, 1.0f,
                            0.5f,     22050.0f, 192000.0f, 192001.0f, 384000.0f, 1e10f,
                            nan,      inf,      -inf,      44100.7f};
// Names with empty parts, doubled slashes and printf conversions, so that a name used as a format
// or split carelessly shows up.
const char *const names[] = {"left",   "/",      "//",       "a/b",
                             "/x//y/", "%s%n%x", "%",        "",
                             "a b",    "100%/",  "tirovane", "an-instance-name-longer-than-sso"};
const char *const selectors[] = {"active",
                                 "bang",
                                 "",
                                 "gain",
                                 "/gain",
                                 "voice/gain",
                                 "/voice/gain",
                                 "left/voice/gain",
                                 "/left/voice/gain",
                                 "Env/gate",
                                 "gate",
                                 "mute",
                                 "level",
                                 "meter",
                                 "meters/level",
                                 "b/gain",
                                 "a/gain",
                                 "ghost",
                                 "%s%n",
                                 "/",
                                 "//",
                                 "a//b",
                                 "tirovane",
                                 "/tirovane",
                                 "float",
                                 "list",
                                 "signal",
                                 "dsp"};
const char alphabet[] = "ag/%s -Lv1.";

// Set LAYER_FUZZ_TRACE to see the operations of an input replayed.
const bool trace = std::getenv("LAYER_FUZZ_TRACE") != nullptr;
// Aborts, so that the fuzzer takes the input for a crash and keeps it.
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "layer fuzz (%s): %s\n", fuzz_class, what);
    std::abort();
}

// The atoms as text for the trace. The callers print the result through "%s", since a name such as
// "%s%n%x" must not become a format itself. Nine digits are enough to tell any two floats apart.
std::string describe(const std::vector<t_atom> &args) {
    std::string out;
    char buf[64];
    for (const t_atom &a : args) {
        if (a.a_type == A_SYMBOL || a.a_type == A_DEFSYM)
            std::snprintf(buf, sizeof buf, " '%s'", a.a_w.w_symbol->s_name);
        else if (a.a_type == A_FLOAT || a.a_type == A_DEFFLOAT)
            std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(a.a_w.w_float));
        else
            std::snprintf(buf, sizeof buf, " <type %d>", static_cast<int>(a.a_type));
        out += buf;
    }
    return out;
}

// One slot for an object. The taint stays until the object is destroyed, because a bad sample may
// live on in the object's state long after the input is finite again.
struct Box {
    t_object *ob = nullptr;
    host::Signals *sig = nullptr; // in the current chain, or null
    bool tainted = false;         // fed a sample that is not finite
};

struct Session {
    Box boxes[max_boxes];
    bool on = false;
    int n = 64;
    float sr = 44100.0f;
    bool alias = false;

    // As Pd does on every change to a running patch: a whole new chain.
    void rebuild() {
        // This frees the signals of the old chain, so every sig is dangling until the loop sets it
        // anew. With dsp off the loop leaves them all null and the chain empty.
        host::dsp_begin();
        for (Box &b : boxes) {
            b.sig = nullptr;
            if (on && b.ob)
                b.sig = host::dsp_object(b.ob, n, sr, alias);
        }
    }
};

// One number in four is an arbitrary bit pattern, the rest come from the table.
t_atom number(Input &in) { return host::num(in.pick(4) == 0 ? in.bits() : in.from(numbers)); }

t_atom symbol(Input &in) {
    return host::sym(in.pick(2) ? std::string(in.from(names)) : in.text(12, alphabet));
}

// Four kinds of atom that a creator may read and one group that it must skip, a fifth of the bytes
// each.
t_atom creation_atom(Input &in) {
    t_atom a;
    switch (in.pick(5)) {
    case 0:
        return number(in);
    case 1:
        return symbol(in);
    case 2:
        a = number(in);
        a.a_type = A_DEFFLOAT;
        return a;
    case 3:
        a = symbol(in);
        a.a_type = A_DEFSYM;
        return a;
    default: {
        // Kinds a box never hands a creator: skipped, never read.
        const t_atomtype others[] = {A_SEMI,    A_COMMA, A_DOLLAR, A_DOLLSYM,
                                     A_POINTER, A_NULL,  A_GIMME,  A_CANT};
        // Only the type is changed, so the value is still a float's bits. Code that followed it as
        // a pointer or a symbol would read a wild address.
        a = number(in);
        a.a_type = in.from(others);
        return a;
    }
    }
}

t_atom message_atom(Input &in) {
    t_atom a;
    switch (in.pick(4)) {
    case 0:
        return number(in);
    case 1:
        return symbol(in);
    case 2:
        // A null pointer atom, so a handler that looks behind it without checking the type crashes
        // here.
        a.a_type = A_POINTER;
        a.a_w.w_gpointer = nullptr;
        return a;
    default:
        a = number(in);
        a.a_type = A_DEFFLOAT;
        return a;
    }
}

void create(Session &s, Input &in) {
    // An occupied box ends the operation at once, and the bytes that follow are read as the next
    // operations instead of arguments.
    Box &b = s.boxes[in.pick(max_boxes)];
    if (b.ob)
        return;
    std::vector<t_atom> args;
    for (unsigned k = in.pick(5); k > 0; k--)
        args.push_back(creation_atom(in));
    if (trace)
        std::fprintf(stderr, "create%s\n", describe(args).c_str());
    // Null is a failure in every case, even when an allocation was armed to fail: the creator has
    // to return an object that can live without what it did not get.
    b.ob = host::create(fuzz_class, args);
    if (!b.ob)
        fail("no object from the creator");
    b.tainted = false;
    // A new object joins a running chain at once, which gives the objects already there a "dsp"
    // call in the middle of whatever they were doing.
    if (s.on)
        s.rebuild();
}

// The chain still names the freed object after host::destroy, so it is rebuilt before any block
// can run.
void destroy(Session &s, Box &b) {
    if (!b.ob)
        return;
    host::destroy(b.ob);
    b = Box{};
    s.rebuild();
}

void chain(Session &s, Input &in) {
    const unsigned b = in.byte();
    // Bytes below 224 choose from the table of 18 sizes (20 % 18 = 2 gives 3 samples). The others
    // take four more bytes for any size from 1 to 8192.
    s.n = b < 224 ? block_sizes[b % (sizeof block_sizes / sizeof block_sizes[0])]
                  : 1 + static_cast<int>(in.u32() % 8192);
    s.sr = in.pick(8) == 0 ? in.bits() : in.from(host_rates);
    s.alias = in.byte() & 1;
    s.on = true;
    if (trace)
        std::fprintf(stderr, "chain n=%d sr=%g alias=%d\n", s.n, static_cast<double>(s.sr),
                     s.alias);
    s.rebuild();
}

bool finite(float v) { return std::isfinite(v); }

// Writes one block into each input after the leftmost inlet, each with a shape of its own, and
// taints the box if any sample is not finite.
void fill(Box &b, Input &in) {
    host::Signals &sig = *b.sig;
    for (int i = 0; i < sig.inputs; i++) {
        float *v = sig.in(i);
        switch (in.pick(6)) {
        case 0: // as the last block left it: its own output, when aliased
            break;
        case 1: {
            const float c = in.from(signal_values);
            for (int j = 0; j < sig.n; j++)
                v[j] = c;
            break;
        }
        case 2: {
            // A few samples of any bits, then the last one held.
            const int m = 1 + static_cast<int>(in.pick(16));
            float last = 0;
            for (int j = 0; j < sig.n; j++)
                v[j] = j < m ? (last = in.bits()) : last;
            break;
        }
        case 3: {
            // Finite picks can still overflow: start and step of 3e38 give infinity at the second
            // sample. That is why the taint is judged from the filled vector and not from the
            // picks.
            const float start = in.from(signal_values), step = in.from(signal_values);
            for (int j = 0; j < sig.n; j++)
                v[j] = start + static_cast<float>(j) * step;
            break;
        }
        case 4: // denormals of both signs
            for (int j = 0; j < sig.n; j++)
                v[j] = (j & 1) ? FLT_TRUE_MIN : -1e-40f;
            break;
        default: {
            // The reset value -1 at chosen places in a finite frequency.
            const float c = in.from(signal_values);
            // With every = 3 the samples 0, 3, 6 and so on are -1; with every = 1 the whole block
            // is.
            const unsigned every = 1 + in.pick(8);
            for (int j = 0; j < sig.n; j++)
                v[j] = (j % every == 0) ? -1.0f : c;
            break;
        }
        }
        // Runs for the untouched case too: an aliased input holds the output of the last block,
        // which may not be finite.
        for (int j = 0; j < sig.n; j++)
            if (!finite(v[j]))
                b.tainted = true;
        if (trace)
            std::fprintf(stderr, "  input %d: %.9g %.9g ...%s\n", i, static_cast<double>(v[0]),
                         static_cast<double>(sig.n > 1 ? v[1] : v[0]), b.tainted ? " tainted" : "");
    }
}

// Runs one to four blocks. All boxes are filled before the tick, since one tick runs the routines
// of every object in the chain.
void blocks(Session &s, Input &in) {
    const bool phasor = std::strcmp(fuzz_class, "tirovane~") == 0;
    for (unsigned t = 1 + in.pick(4); t > 0; t--) {
        for (Box &b : s.boxes)
            if (b.sig)
                fill(b, in);
        // Taken just before the tick, so that a line more afterwards can only come from the
        // blocks, where the host reports a wrong chain position.
        const std::size_t lines = host::console().size();
        if (trace)
            std::fprintf(stderr, "block\n");
        host::tick();
        if (host::calls_in_blocks() != 0)
            fail("a block routine called the host");
        if (host::console().size() != lines)
            fail("a block routine left a wrong chain position");
        if (!phasor)
            continue;
        for (Box &b : s.boxes) {
            if (!b.sig || b.tainted)
                continue;
            for (int i = 0; i < b.sig->n; i++) {
                const float v = b.sig->out(0)[i];
                // NaN fails both comparisons, so it needs the test of its own. Both ends of the
                // range are allowed.
                if (!finite(v) || v < 0.0f || v > 1.0f) {
                    std::fprintf(stderr, "sample %d of a %d-sample block: %.9g (fade %d of %d)\n",
                                 i, b.sig->n, static_cast<double>(v),
                                 reinterpret_cast<t_vanto *>(b.ob)->sw.fade_left,
                                 reinterpret_cast<t_vanto *>(b.ob)->sw.fade_blocks);
                    fail("output outside [0, 1] from finite inputs");
                }
            }
        }
    }
}

void message(Session &s, Input &in) {
    Box &b = s.boxes[in.pick(max_boxes)];
    if (!b.ob)
        return;
    // A quarter of the selectors are random text of up to 16 characters, possibly empty; the
    // others come from the table.
    const std::string sel = in.pick(4) ? std::string(in.from(selectors)) : in.text(16, alphabet);
    std::vector<t_atom> args;
    for (unsigned k = in.pick(4); k > 0; k--)
        args.push_back(message_atom(in));
    if (trace)
        std::fprintf(stderr, "message '%s'%s\n", sel.c_str(), describe(args).c_str());
    host::send(b.ob, sel, args);
}

int baseline_blocks = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FUZZ_SETUP();
    if (!host::find_class(fuzz_class))
        fail("setup registered no class");
    // Setup may leave blocks allocated for good, so the leak check compares with the count after
    // it and not with zero.
    if (fault_live)
        baseline_blocks = fault_live();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    Session s;
    const bool faults = fault_arm != nullptr;
    // Ends with the bytes or after 64 operations, which bounds the time of an input. An operation
    // cut short by the end of the bytes goes on with zeros.
    for (int ops = 0; in.more() && ops < 64; ops++) {
        switch (in.pick(9)) {
        case 0:
        case 1:
            create(s, in);
            break;
        case 2:
            destroy(s, s.boxes[in.pick(max_boxes)]);
            break;
        case 3:
            chain(s, in);
            break;
        case 4: // dsp 0: the chain goes, the objects are not told
            s.on = false;
            s.rebuild();
            break;
        case 5:
        case 6:
            blocks(s, in);
            break;
        case 7:
            message(s, in);
            break;
        default:
            if (faults) {
                // The allocation with this index from now on fails once.
                const unsigned k = in.byte();
                // Half of the bytes choose an index from 0 to 31, so 40 becomes 8; the other half
                // pass -1, which is no index.
                fault_arm(k < 128 ? static_cast<int>(k % 32) : -1);
                probe_layout(static_cast<int>(in.pick(3)));
            } else {
                // Without the fault functions the byte is spent on one more message.
                message(s, in);
            }
            break;
        }
        // Console lines and the count of calls start afresh for each operation, so neither grows
        // over an input nor reaches the next check.
        host::clear();
    }
    // Each object goes while the chain may still be on, so those left are rebuilt around every
    // removal.
    for (Box &b : s.boxes)
        destroy(s, b);
    s.on = false;
    s.rebuild();
    host::clear();
    if (faults) {
        // These settings are global and outlive the input, so they are put back for the next one
        // to start alike.
        fault_reset();
        probe_layout(0);
        if (fault_live() != baseline_blocks)
            fail("blocks left behind after every object went");
        if (probe_live() != 0)
            fail("processors left behind after every object went");
    }
    return 0;
}
