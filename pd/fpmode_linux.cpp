#include <xmmintrin.h>

#include "pd/fpmode.h"

namespace {

constexpr unsigned int ftz = 0x8000; // MXCSR flush-to-zero
constexpr unsigned int daz = 0x0040; // MXCSR denormals-are-zero

// The loading thread gets the modes when the file is loaded, before the
// host calls the setup entry.
const bool loaded = (_mm_setcsr(_mm_getcsr() | ftz | daz), true);

} // namespace

const unsigned int fpmode_block_bits = ftz | daz;
