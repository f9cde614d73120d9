#include <immintrin.h>

#include "pd/fpmode.h"

namespace {

// Early SSE processors fault when DAZ is set: the MXCSR mask saved by
// fxsave tells whether the bit exists (a zero mask means the default,
// which lacks it).
bool daz_supported() {
    alignas(16) unsigned char area[512] = {};
    _fxsave(area);
    const unsigned int mask = static_cast<unsigned int>(area[28]) |
                              static_cast<unsigned int>(area[29]) << 8 |
                              static_cast<unsigned int>(area[30]) << 16 |
                              static_cast<unsigned int>(area[31]) << 24;
    return (mask & fpmode_daz) != 0;
}

// The loading thread gets the modes when the DLL is loaded, before the
// host calls the setup entry.
const bool loaded =
    (_mm_setcsr(_mm_getcsr() | fpmode_ftz | (daz_supported() ? fpmode_daz : 0u)), true);

} // namespace
