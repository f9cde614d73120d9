/*
 * Forwards to the C heap, so blocks from alloc, resize and dup must go back through release.
 */
#include "util/mem.h"

#include "util/build.h"
#include <cstdlib>
#include <cstring>

VANTO_BEGIN

namespace mem {

void *alloc(std::size_t size) { return std::malloc(size); }
// On failure the old block stays valid; a null ptr allocates afresh.
void *resize(void *ptr, std::size_t size) { return std::realloc(ptr, size); }
char *dup(const char *text) {
    const std::size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}
void release(void *ptr) { std::free(ptr); }
bool refuse() { return false; }

} // namespace mem

VANTO_END
