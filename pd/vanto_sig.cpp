#include "pd/vanto_sig.h"

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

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

// CLASS_MULTICHANNEL of Pd 0.54, which 0.53's header does not have.
constexpr int class_multichannel = 0x10;
// CLASS_NOPROMOTESIG and CLASS_NOPROMOTELEFT of Pd 0.54: no vector filled
// with the number of an unconnected signal inlet, the leftmost or the
// others.
constexpr int class_nopromotesig = 0x20;
constexpr int class_nopromoteleft = 0x40;

using setmultiout_fn = void (*)(t_signal **, int);
setmultiout_fn setmultiout;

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

} // namespace

int vanto_sig_setup(bool outputs) {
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
    if (!setmultiout)
        return 0;
    return class_multichannel | class_nopromotesig | (outputs ? class_nopromoteleft : 0);
}

const t_sample *vanto_sig_scalar(const t_signal *s) {
    if (!setmultiout)
        return nullptr;
    int scalar = 0;
    std::memcpy(&scalar, reinterpret_cast<const char *>(s) + offsetof(signal54, s_isscalar),
                sizeof scalar);
    return scalar ? s->s_vec : nullptr;
}

int vanto_sig_length(t_signal **sp, int first_output) {
    return vanto_sig_scalar(sp[0]) ? sp[first_output]->s_n : sp[0]->s_n;
}

int vanto_sig_nchans(const t_signal *s) {
    if (!setmultiout)
        return 1;
    int n = 0;
    std::memcpy(&n, reinterpret_cast<const char *>(s) + offsetof(signal54, s_nchans), sizeof n);
    return n > 1 ? n : 1;
}

void vanto_sig_setout(t_signal **sp, int nchans) {
    if (setmultiout)
        setmultiout(sp, nchans);
}
