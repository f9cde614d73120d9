#include "pd/fpmode.h"

void fpmode_set() { cpu::env_set(cpu::env_get() | fpmode_block_bits); }

namespace {

// The loading thread gets the modes when the plug-in file is loaded,
// before the host calls the setup entry: both, where the processor has
// the operand mode.
const bool loaded = (cpu::env_set(cpu::env_get() | cpu::env_flush |
                                  (cpu::flush_in_supported() ? cpu::env_flush_in : 0u)),
                     true);

} // namespace
