// Test stand-in for util/mem.cpp: counts the allocation events (alloc,
// resize, dup and object creation), fails the one chosen, and tracks the
// blocks still live. C linkage, so that a host can look the controls up
// in a loaded plug-in by name.
#pragma once

extern "C" {
// Fail the event with this index from now (0: the next one); -1 disarms.
void fault_arm(int index);
// Events since the last fault_arm or fault_reset.
int fault_events(void);
// Blocks from alloc, resize or dup not yet released.
int fault_live(void);
void fault_reset(void);
}
