#include "pd/fpmode.h"

#include <atomic>

#include <xmmintrin.h>

namespace {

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
    _mm_setcsr(now | fpmode_block_bits);
    last_modes.store(now | fpmode_block_bits, std::memory_order_relaxed);
}
