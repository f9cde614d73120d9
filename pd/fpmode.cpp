#include "pd/fpmode.h"
#include "util/build.h"

VANTO_BEGIN

void fpmode_set() { cpu::env_set(cpu::env_get() | fpmode_block_bits); }

#if !defined(VANTO_STATIC)
namespace {

// The loading thread gets the modes when the plug-in file is loaded,
// before the host calls the setup entry: both, where the processor has
// the operand mode. Not in a static build: linking it into a program
// changes no thread's modes.
const bool loaded = (cpu::env_set(cpu::env_get() | cpu::env_flush |
                                  (cpu::flush_in_supported() ? cpu::env_flush_in : 0u)),
                     true);

} // namespace
#endif

VANTO_END
