/*
 * Counts each allocation request and can make a chosen one fail, while a set holds the blocks not
 * yet released. Memory requests first pass through fail(), which numbers them from 0; those it
 * lets through go to malloc or realloc, and the result enters the set. fault_arm restarts the
 * numbering but leaves the set as it is.
 */
#include "tests/support/fault_mem.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "util/mem.h"

namespace {

int armed = -1;
int events = 0;

std::set<void *> &live() {
    static std::set<void *> blocks;
    return blocks;
}

// Counts one event and tells whether it is the one to fail.
bool fail() {
    const int index = events++;
    if (armed >= 0 && index == armed) {
        // One arming fails one event: after fault_arm(2) the third fails and later ones go
        // through.
        armed = -1;
        return true;
    }
    return false;
}

void *track(void *p) {
    if (p)
        live().insert(p);
    return p;
}

} // namespace

extern "C" {
void fault_arm(int index) {
    armed = index;
    events = 0;
}
int fault_events(void) { return events; }
int fault_live(void) { return static_cast<int>(live().size()); }
void fault_reset(void) {
    armed = -1;
    events = 0;
}
}

namespace mem {

void *alloc(std::size_t size) { return fail() ? nullptr : track(std::malloc(size)); }

void *resize(void *ptr, std::size_t size) {
    if (fail())
        return nullptr;
    void *grown = std::realloc(ptr, size);
    if (grown) {
        live().erase(ptr);
        track(grown);
    }
    return grown;
}

char *dup(const char *text) {
    if (fail())
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(track(std::malloc(size)));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void release(void *ptr) {
    live().erase(ptr);
    std::free(ptr);
}

bool refuse() { return fail(); }

} // namespace mem
