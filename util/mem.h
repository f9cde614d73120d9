// Every heap allocation of the object layer and the registry goes through
// here, so that tests can make any one of them fail. The plug-in links
// the plain version; test plug-ins link a fault-injecting one.
#pragma once

#include "util/build.h"
#include <cstddef>
#include <new>
#include <string>

VANTO_BEGIN

namespace mem {

void *alloc(std::size_t size);
void *resize(void *ptr, std::size_t size);
char *dup(const char *text);
void release(void *ptr);

// True when the next object creation is to fail as if out of memory.
bool refuse();

// A standard allocator on alloc and release: a refused allocation throws
// std::bad_alloc, as operator new does when out of memory.
template <class T> struct allocator {
    using value_type = T;
    allocator() = default;
    template <class U> allocator(const allocator<U> &) {}
    T *allocate(std::size_t n) {
        void *p = alloc(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t) { release(p); }
};
template <class T, class U> bool operator==(const allocator<T> &, const allocator<U> &) {
    return true;
}
template <class T, class U> bool operator!=(const allocator<T> &, const allocator<U> &) {
    return false;
}

// A string whose heap blocks come from alloc.
using string = std::basic_string<char, std::char_traits<char>, allocator<char>>;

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

VANTO_END
