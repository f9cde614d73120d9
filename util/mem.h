// Every heap allocation of the object layer and the registry goes through
// here, so that tests can make any one of them fail. The plug-in links
// the plain version; test plug-ins link a fault-injecting one.
#pragma once

#include <cstddef>
#include <new>

namespace mem {

void *alloc(std::size_t size);
void *resize(void *ptr, std::size_t size);
char *dup(const char *text);
void release(void *ptr);

// True when the next object creation is to fail as if out of memory.
bool refuse();

// new without exceptions: null when refused or out of memory, also when
// the constructor itself runs out (a string copy, say).
template <class T, class... A> T *make(A... args) {
    if (refuse())
        return nullptr;
    try {
        return new T(args...);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace mem
