#include "pd/vanto_sig.h"

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "util/build.h"

VANTO_BEGIN

namespace {

// The head of a signal from Pd 0.54 on, as its m_pd.h lays it out: the
// channel count follows the rate, where Pd 0.53 keeps its reference count.
struct signal54 {
    int s_length;
    t_sample *s_vec;
    t_float s_sr;
    int s_nchans;
    int s_overlap;
    int s_refcount;
    int s_isborrowed;
    int s_isscalar;
};

static_assert(offsetof(signal54, s_vec) == offsetof(t_signal, s_vec), "Pd's signal layout");
static_assert(offsetof(signal54, s_sr) == offsetof(t_signal, s_sr), "Pd's signal layout");
#if defined(CLASS_MULTICHANNEL)
static_assert(offsetof(signal54, s_nchans) == offsetof(t_signal, s_nchans), "Pd's signal layout");
static_assert(offsetof(signal54, s_isscalar) == offsetof(t_signal, s_isscalar),
              "Pd's signal layout");
#endif

using setmultiout_fn = void (*)(t_signal **, int);
setmultiout_fn setmultiout;
// Whether the class asked for its leftmost inlet as a number.
bool nopromote_left;

// Built into the host's program against a header of Pd 0.54 or later:
// the host is the header's, and its function is there by name. (A static
// link without exported names, as in an app or a plug-in host, has none
// to look up.)
#if defined(VANTO_STATIC) && defined(CLASS_MULTICHANNEL)
#define VANTO_HOST_KNOWN
#else
// CLASS_MULTICHANNEL of Pd 0.54, which 0.53's header does not have.
constexpr int class_multichannel = 0x10;
// CLASS_NOPROMOTESIG and CLASS_NOPROMOTELEFT of Pd 0.54: no vector filled
// with the number of an unconnected signal inlet, the leftmost or the
// others.
constexpr int class_nopromotesig = 0x20;
constexpr int class_nopromoteleft = 0x40;

// A function of the running Pd by name, or null where it has none.
void *host_function(const char *name) {
#if defined(_WIN32)
    // The module that the plug-in's other host functions come from: pd.dll,
    // or pd64.dll in Pd64.
    HMODULE pd = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(reinterpret_cast<void *>(&post)), &pd))
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(pd, name));
#else
    return dlsym(RTLD_DEFAULT, name);
#endif
}
#endif

} // namespace

int vanto_sig_setup(bool outputs) {
#if defined(VANTO_HOST_KNOWN)
    setmultiout = signal_setmultiout;
    nopromote_left = outputs;
    return CLASS_MULTICHANNEL | CLASS_NOPROMOTESIG | (outputs ? CLASS_NOPROMOTELEFT : 0);
#else
    // Looked up like the rest, so that the file's imports stay those of
    // every Pd; the result, which 0.53's has not, is not used.
    using getversion_fn = void (*)(int *, int *, int *);
    const auto getversion = reinterpret_cast<getversion_fn>(host_function("sys_getversion"));
    int major = 0, minor = 0, bugfix = 0;
    if (getversion)
        getversion(&major, &minor, &bugfix);
    setmultiout = nullptr;
    if (major > 0 || minor >= 54)
        setmultiout = reinterpret_cast<setmultiout_fn>(host_function("signal_setmultiout"));
    nopromote_left = setmultiout && outputs;
    if (!setmultiout)
        return 0;
    return class_multichannel | class_nopromotesig | (outputs ? class_nopromoteleft : 0);
#endif
}

// A field of Pd 0.54's signal head, which 0.53's signals do not have.
static int vanto_sig_field(const t_signal *s, std::size_t offset) {
    int v = 0;
    std::memcpy(&v, reinterpret_cast<const char *>(s) + offset, sizeof v);
    return v;
}

// The number behind an input handed as one (Pd 0.54 on, a signal of one
// sample whose vector is the inlet's number), or null.
static const t_sample *vanto_sig_scalar(const t_signal *s) {
    if (!setmultiout || !vanto_sig_field(s, offsetof(signal54, s_isscalar)))
        return nullptr;
    return s->s_vec;
}

// The channels of a signal: 1 in a Pd without multichannel signals.
static int vanto_sig_nchans(const t_signal *s) {
    if (!setmultiout)
        return 1;
    const int n = vanto_sig_field(s, offsetof(signal54, s_nchans));
    return n > 1 ? n : 1;
}

vanto_input vanto_sig_input(const t_signal *s) {
    if (const t_sample *scalar = vanto_sig_scalar(s))
        return {nullptr, scalar, 1};
    return {s->s_vec, nullptr, vanto_sig_nchans(s)};
}

bool vanto_sig_left_connected(const t_signal *left) {
    return nopromote_left && !vanto_sig_scalar(left);
}

int vanto_sig_length(t_signal **sp, int first_output) {
    return vanto_sig_scalar(sp[0]) ? sp[first_output]->s_n : sp[0]->s_n;
}

void vanto_sig_setout(t_signal **sp, int nchans) {
    if (setmultiout)
        setmultiout(sp, nchans);
}

VANTO_END
