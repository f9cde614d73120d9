#include <atomic>

#include <xmmintrin.h>

#include "pd/fpmode.h"

namespace {

constexpr unsigned int ftz = 0x8000; // MXCSR flush-to-zero
constexpr unsigned int daz = 0x0040; // MXCSR denormals-are-zero

// The loading thread gets the modes when the file is loaded, before the
// host calls the setup entry.
const bool loaded = (_mm_setcsr(_mm_getcsr() | ftz | daz), true);

// MXCSR as the last block left it. Setting bits that are set changes
// nothing, and the register write is costly next to a short block, so it
// is skipped while the value stands. (Relaxed: any thread may see any
// thread's value; each compares it with its own register. No MXCSR value
// has all bits set.)
std::atomic<unsigned int> last_modes{0xFFFFFFFFu};

} // namespace

void fpmode_block() {
    const unsigned int now = _mm_getcsr();
    if (now == last_modes.load(std::memory_order_relaxed))
        return;
    _mm_setcsr(now | ftz | daz);
    last_modes.store(now | ftz | daz, std::memory_order_relaxed);
}
